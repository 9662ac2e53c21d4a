// SPDX-License-Identifier: Apache-2.0
#include "sectorview/sector_place.h"

#include <algorithm>
#include <unordered_set>

namespace bootlens {

// Answers questions about a sector from the map's partition list alone, without reading the disk.
// Extended boot records come from the table_sector of logical partitions, so an extended partition
// with no logical one yields none.
const MapPartition* PartitionHolding(const DiskMap& map, uint64_t lba) {
  const MapPartition* extended = nullptr;
  for (const MapPartition& partition : map.partitions) {
    // End() is the last sector held, not the one after it; an empty partition holds nothing.
    if (partition.size == 0 || lba < partition.start || lba > partition.End())
      continue;
    if (partition.scheme != PartitionScheme::kExtended)
      return &partition;
    extended = &partition;
  }
  return extended;
}

std::vector<uint64_t> ExtendedBootRecords(const DiskMap& map) {
  std::vector<uint64_t> records;
  // A chain lists up to 65536 records: a search of the list for each would cost 2^32 steps.
  std::unordered_set<uint64_t> seen;
  for (const MapPartition& partition : map.partitions) {
    // insert().second is true only for a sector not met before.
    if (partition.scheme == PartitionScheme::kLogical && seen.insert(partition.table_sector).second)
      records.push_back(partition.table_sector);
  }
  return records;
}

bool HoldsExtendedBootRecord(const DiskMap& map, uint64_t lba) {
  return std::any_of(map.partitions.begin(), map.partitions.end(), [lba](const MapPartition& p) {
    return p.scheme == PartitionScheme::kLogical && p.table_sector == lba;
  });
}

}  // namespace bootlens
