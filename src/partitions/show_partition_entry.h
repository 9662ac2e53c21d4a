// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "partitions/partition_entry.h"
#include "text/text_pane.h"

namespace bootlens {

// Appends the eleven-line description of `entry` to `pane`; returns its size in MiB, counted in
// the disk's logical sectors of `sector_size` bytes.
uint32_t ShowPartitionEntry(TextPane& pane, const TPartitionEntry& entry,
                            uint32_t sector_size = 512);

}  // namespace bootlens
