// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>

#include "diskio/sector_buffer.h"
#include "partitions/partition_entry.h"
#include "text/message_sink.h"
#include "text/text_pane.h"

namespace bootlens {

using BootRecordBuffers = std::array<const SectorBuffer*, 4>;

// Clears `messages` and runs the three checks below, always all three; 0 when none of them
// found anything, otherwise non-zero.
int32_t HDDcheckDependencies(const SectorBuffer& mbr, const PartitionEntries& entries,
                             const BootRecordBuffers& boot_records, TextPane& messages,
                             const MessageSink& message_box);

// 0, or -1 with a line when bytes 510/511 are not 55h AAh.
int32_t CheckBootSignature(const SectorBuffer& mbr, TextPane& messages);

// Lists every partition with a start and reports overlapping pairs: 0, or -2.
int32_t CheckPartitionOverlaps(const SectorBuffer& mbr, TextPane& messages);

// Compares the file system each boot record names with its entry's type: 0, or -1.
int32_t MBR_PBR_evaluatePartitionType(const PartitionEntries& entries,
                                      const BootRecordBuffers& boot_records, TextPane& messages,
                                      const MessageSink& message_box);

}  // namespace bootlens
