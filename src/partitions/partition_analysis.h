// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>

#include "diskio/disk_context.h"
#include "diskio/sector_buffer.h"
#include "partitions/partition_entry.h"
#include "text/message_sink.h"
#include "text/text_pane.h"

namespace bootlens {

// Why the boot record given to the analysis holds no data: the sector and the system's text.
struct UnreadBootRecord {
  uint64_t sector = 0;
  std::string reason;
};

// Describes one primary partition: extent and CHS limits into `result1`, and by its type the
// decoded boot record or the extended chain into `result2`. A boot record that could not be
// read (`unread`) is not decoded: its place says which sector failed and why. Returns 0.
int32_t AnalyzePartition(TextPane& result1, TextPane& result2, const TPartitionEntry& entry,
                         const DiskContext& disk, int partition_number,
                         const SectorBuffer& boot_record, const MessageSink& message_box,
                         const UnreadBootRecord* unread = nullptr);

}  // namespace bootlens
