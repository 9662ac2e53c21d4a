#pragma once

#include <cstdint>

#include "partitions/partition_entry.h"
#include "text/text_pane.h"

namespace bootlens {

// Appends the eleven-line description of `entry` to `pane`; returns its size in MiB.
uint32_t ShowPartitionEntry(TextPane& pane, const TPartitionEntry& entry);

}  // namespace bootlens
