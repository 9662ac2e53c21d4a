#include "sectorview/sector_place.h"

#include <algorithm>

namespace bootlens {

const MapPartition* PartitionHolding(const DiskMap& map, uint64_t lba) {
  const MapPartition* extended = nullptr;
  for (const MapPartition& partition : map.partitions) {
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
  for (const MapPartition& partition : map.partitions) {
    if (partition.scheme == PartitionScheme::kLogical &&
        std::find(records.begin(), records.end(), partition.table_sector) == records.end())
      records.push_back(partition.table_sector);
  }
  return records;
}

}  // namespace bootlens
