// SPDX-License-Identifier: Apache-2.0
#include <cstring>
#include <vector>

#include "diskio/container_allocation.h"
#include "diskio/little_endian.h"

namespace bootlens {
namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kDirectoryAtEnd = ~0ULL;  // stream-optimised: the footer says where
constexpr uint32_t kZeroGrain = 1;
constexpr uint64_t kLargestGrainSectors = 1u << 16;
constexpr uint32_t kLargestTableEntries = 1u << 16;

struct SparseHeader {
  uint64_t capacity_sectors = 0;
  uint64_t grain_sectors = 0;
  uint32_t table_entries = 0;
  uint64_t directory_sector = 0;
  bool compressed = false;
};

std::optional<SparseHeader> ReadHeader(int fd, uint64_t offset) {
  uint8_t bytes[512] = {};
  if (!ReadExactlyAt(fd, offset, bytes) || std::memcmp(bytes, "KDMV", 4) != 0)
    return std::nullopt;
  constexpr uint32_t kCompressedGrains = 1u << 16;
  return SparseHeader{ReadLe64(bytes + 12), ReadLe64(bytes + 20), ReadLe32(bytes + 44),
                      ReadLe64(bytes + 56), (ReadLe32(bytes + 8) & kCompressedGrains) != 0};
}

}  // namespace

std::optional<ContainerAllocation> VmdkAllocation(int fd, uint64_t file_size, uint64_t disk_size) {
  // A descriptor with flat extents has no table of its own: all of it is data.
  std::optional<SparseHeader> header = ReadHeader(fd, 0);
  if (!header)
    return std::nullopt;
  if (header->directory_sector == kDirectoryAtEnd) {
    // A stream-optimised file repeats its header, with the directory's place, 1 KiB before
    // its end.
    if (file_size < 1536)
      return std::nullopt;
    header = ReadHeader(fd, file_size - 1024);
    if (!header || header->directory_sector == kDirectoryAtEnd)
      return std::nullopt;
  }
  const uint64_t grain_sectors = header->grain_sectors;
  const uint64_t table_entries = header->table_entries;
  if (grain_sectors == 0 || grain_sectors > kLargestGrainSectors ||
      (grain_sectors & (grain_sectors - 1)) != 0 || table_entries == 0 ||
      table_entries > kLargestTableEntries || header->capacity_sectors * kSector < disk_size)
    return std::nullopt;
  const uint64_t grain_bytes = grain_sectors * kSector;
  const uint64_t bytes_per_table = grain_bytes * table_entries;
  const uint64_t tables = (disk_size + bytes_per_table - 1) / bytes_per_table;
  const uint64_t directory_offset = header->directory_sector * kSector;
  if (tables > kMostTableEntries || header->directory_sector > file_size / kSector ||
      tables * 4 > file_size - directory_offset)
    return std::nullopt;
  std::vector<uint8_t> directory(tables * 4);
  if (!ReadExactlyAt(fd, directory_offset, directory))
    return std::nullopt;
  ContainerAllocation allocation;
  std::vector<uint8_t> table(table_entries * 4);
  uint64_t tables_read = 0;
  for (uint64_t i = 0; i < tables; ++i) {
    const uint64_t table_sector = ReadLe32(directory.data() + i * 4);
    const uint64_t table_first = i * bytes_per_table;
    const uint64_t table_end = std::min(disk_size, table_first + bytes_per_table);
    if (table_sector == 0)
      continue;  // no grain table: its grains read as zeros
    const uint64_t table_offset = table_sector * kSector;
    const bool in_file = table_offset <= file_size && table.size() <= file_size - table_offset;
    // Grain tables do not overlap. More than the file holds means directory entries share
    // tables: a small file could have this loop walk one table for hours.
    if (in_file && ++tables_read > file_size / table.size())
      return std::nullopt;
    if (!in_file || !ReadExactlyAt(fd, table_offset, table)) {
      AppendRun(allocation.data, table_first, table_end,
                kShortestKeptHole);  // its grains' reads fail
      AppendRun(allocation.missing, table_first, table_end);
      continue;
    }
    for (uint64_t j = 0; j < table_entries; ++j) {
      const uint64_t first = table_first + j * grain_bytes;
      if (first >= table_end)
        break;
      const uint64_t grain = ReadLe32(table.data() + j * 4);
      if (grain == 0 || grain == kZeroGrain)
        continue;
      const uint64_t end = std::min(table_end, first + grain_bytes);
      AppendRun(allocation.data, first, end, kShortestKeptHole);
      // A compressed grain's length is in its marker: only its start is held against the end.
      const uint64_t grain_offset = grain * kSector;
      const uint64_t needed = header->compressed ? 1 : grain_bytes;
      if (grain_offset > file_size || needed > file_size - grain_offset)
        AppendRun(allocation.missing, first, end);
    }
  }
  return allocation;
}

}  // namespace bootlens
