#pragma once

#include <cstdint>

#include "diskio/disk_context.h"
#include "diskio/sector_buffer.h"
#include "partitions/partition_entry.h"
#include "text/message_sink.h"
#include "text/text_pane.h"

namespace bootlens {

// Describes one primary partition: extent and CHS limits into `result1`, and by its type the
// decoded boot record or the extended chain into `result2`. Returns 0.
int32_t AnalyzePartition(TextPane& result1, TextPane& result2, const TPartitionEntry& entry,
                         const DiskContext& disk, int partition_number,
                         const SectorBuffer& boot_record, const MessageSink& message_box);

}  // namespace bootlens
