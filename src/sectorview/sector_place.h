// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <vector>

#include "diskio/disk_context.h"
#include "diskmap/disk_map.h"

namespace bootlens {

// Where a sector lies: the disk it was read from, what the disk map knows of that disk, and
// its address. The checks compare a structure's fields with these.
struct SectorPlace {
  const DiskContext& disk;
  const DiskMap& map;
  uint64_t lba = 0;
};

// The partition whose extent holds `lba` (an extended partition only when nothing inside it
// does); nullptr when none.
const MapPartition* PartitionHolding(const DiskMap& map, uint64_t lba);

// The extended boot records the map walked, in chain order.
std::vector<uint64_t> ExtendedBootRecords(const DiskMap& map);

// Whether the map walked an extended boot record at `lba`: one look at each partition, no list
// built, for a page of a chain of thousands.
bool HoldsExtendedBootRecord(const DiskMap& map, uint64_t lba);

}  // namespace bootlens
