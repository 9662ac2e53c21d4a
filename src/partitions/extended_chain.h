// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "diskio/disk_context.h"
#include "partitions/partition_entry.h"
#include "text/message_sink.h"
#include "text/text_pane.h"

namespace bootlens {

// A walk stops after this many extended boot records, whatever their links say.
constexpr int kMaxChainTables = 1000;

// Reads the chain of extended boot records of an extended partition entry from the disk and
// appends, table by table, each logical partition and its link. Returns 0. The walk always
// ends: at a link of size 0, at a link at or past the end of the extended partition, at a
// record already read, at a read failure (shown once), or after kMaxChainTables records.
int32_t ShowExtendedPartitionChain(TextPane& pane, const DiskContext& disk,
                                   const TPartitionEntry& extended_entry,
                                   const MessageSink& message_box);

}  // namespace bootlens
