// SPDX-License-Identifier: Apache-2.0
#include <vector>

#include "diskio/big_endian.h"
#include "diskio/container_allocation.h"

namespace bootlens {
namespace {

constexpr uint64_t kOffsetMask = 0x00fffffffffffe00ULL;  // bits 9-55 of an L1 or L2 entry
constexpr uint64_t kCompressed = 1ULL << 62;
constexpr uint64_t kReadsAsZero = 1ULL;       // a version 3 cluster that reads as zeros
constexpr uint64_t kExtendedL2 = 1ULL << 4;   // incompatible feature: 128-bit L2 entries
constexpr uint32_t kLargestClusterBits = 21;  // 2 MiB, qemu's largest
constexpr uint32_t kSmallestClusterBits = 9;

// Whether an L2 entry stands for bytes of the image file: a compressed cluster, or a plain one
// with an offset that is not marked as reading zeros.
bool HoldsData(uint64_t entry) {
  if (entry & kCompressed)
    return (entry & ~(kCompressed | (1ULL << 63))) != 0;
  return (entry & kOffsetMask) != 0 && (entry & kReadsAsZero) == 0;
}

// Whether the cluster an L2 entry holds lies past the end of the file. A compressed cluster's
// length is only known to the sector, so only its start is held against the file's end.
bool PastFileEnd(uint64_t entry, uint32_t cluster_bits, uint64_t file_size) {
  if (entry & kCompressed) {
    const uint32_t offset_bits = 62 - (cluster_bits - 8);
    return (entry & ((1ULL << offset_bits) - 1)) >= file_size;
  }
  const uint64_t offset = entry & kOffsetMask;
  return offset > file_size || (1ULL << cluster_bits) > file_size - offset;
}

}  // namespace

std::optional<ContainerAllocation> Qcow2Allocation(int fd, uint64_t file_size, uint64_t disk_size) {
  uint8_t header[104] = {};
  if (!ReadExactlyAt(fd, 0, header))
    return std::nullopt;
  const uint32_t version = ReadBe32(header + 4);
  const uint32_t cluster_bits = ReadBe32(header + 20);
  if (version < 2 || version > 3 || cluster_bits < kSmallestClusterBits ||
      cluster_bits > kLargestClusterBits)
    return std::nullopt;
  if (version == 3 && (ReadBe64(header + 72) & kExtendedL2))
    return std::nullopt;
  const uint64_t cluster_bytes = 1ULL << cluster_bits;
  const uint64_t l2_entries = cluster_bytes / 8;
  const uint64_t bytes_per_l2 = l2_entries * cluster_bytes;
  const uint64_t l1_needed = (disk_size + bytes_per_l2 - 1) / bytes_per_l2;
  const uint64_t l1_size = ReadBe32(header + 36);
  const uint64_t l1_offset = ReadBe64(header + 40);
  if (l1_size < l1_needed || l1_needed == 0 || l1_needed > kMostTableEntries ||
      l1_offset > file_size || l1_needed * 8 > file_size - l1_offset)
    return std::nullopt;
  std::vector<uint8_t> l1(l1_needed * 8);
  if (!ReadExactlyAt(fd, l1_offset, l1))
    return std::nullopt;
  ContainerAllocation allocation;
  std::vector<uint8_t> l2(cluster_bytes);
  uint64_t tables_read = 0;
  for (uint64_t i = 0; i < l1_needed; ++i) {
    const uint64_t l2_offset = ReadBe64(l1.data() + i * 8) & kOffsetMask;
    const uint64_t table_first = i * bytes_per_l2;
    const uint64_t table_end = std::min(disk_size, table_first + bytes_per_l2);
    if (l2_offset == 0)
      continue;  // no L2 table: all of its clusters read as zeros
    const bool in_file = l2_offset <= file_size && cluster_bytes <= file_size - l2_offset;
    // Each L2 table fills a cluster of its own. More than the file has clusters means L1
    // entries share tables: a small file could have this loop walk one table for hours.
    if (in_file && ++tables_read > file_size / cluster_bytes)
      return std::nullopt;
    if (!in_file || !ReadExactlyAt(fd, l2_offset, l2)) {
      // A table that cannot be read: its clusters are searched, and their reads fail.
      AppendRun(allocation.data, table_first, table_end, kShortestKeptHole);
      AppendRun(allocation.missing, table_first, table_end);
      continue;
    }
    for (uint64_t j = 0; j < l2_entries; ++j) {
      const uint64_t first = table_first + j * cluster_bytes;
      if (first >= table_end)
        break;
      const uint64_t entry = ReadBe64(l2.data() + j * 8);
      if (!HoldsData(entry))
        continue;
      const uint64_t end = std::min(table_end, first + cluster_bytes);
      AppendRun(allocation.data, first, end, kShortestKeptHole);
      if (PastFileEnd(entry, cluster_bits, file_size))
        AppendRun(allocation.missing, first, end);
    }
  }
  return allocation;
}

}  // namespace bootlens
