// SPDX-License-Identifier: Apache-2.0
#include <cstring>
#include <vector>

#include "diskio/big_endian.h"
#include "diskio/container_allocation.h"

namespace bootlens {
namespace {

constexpr uint32_t kDynamicDisk = 3;
constexpr uint32_t kUnallocated = 0xffffffff;
constexpr uint32_t kSmallestVhdBlock = 512;
constexpr uint32_t kLargestVhdBlock = 256u << 20;

}  // namespace

std::optional<ContainerAllocation> VhdAllocation(int fd, uint64_t file_size, uint64_t disk_size) {
  // A dynamic disk keeps a copy of its footer at byte 0; a fixed one is all data.
  uint8_t footer[512] = {};
  if (!ReadExactlyAt(fd, 0, footer) || std::memcmp(footer, "conectix", 8) != 0 ||
      ReadBe32(footer + 60) != kDynamicDisk)
    return std::nullopt;
  const uint64_t header_offset = ReadBe64(footer + 16);
  uint8_t header[1024] = {};
  if (header_offset > file_size || !ReadExactlyAt(fd, header_offset, header) ||
      std::memcmp(header, "cxsparse", 8) != 0)
    return std::nullopt;
  const uint64_t table_offset = ReadBe64(header + 16);
  const uint64_t entries = ReadBe32(header + 28);
  const uint64_t block_bytes = ReadBe32(header + 32);
  if (block_bytes < kSmallestVhdBlock || block_bytes > kLargestVhdBlock ||
      (block_bytes & (block_bytes - 1)) != 0)
    return std::nullopt;
  const uint64_t needed = (disk_size + block_bytes - 1) / block_bytes;
  if (entries < needed || needed > kMostTableEntries || table_offset > file_size ||
      needed * 4 > file_size - table_offset)
    return std::nullopt;
  std::vector<uint8_t> table(needed * 4);
  if (!ReadExactlyAt(fd, table_offset, table))
    return std::nullopt;
  const uint64_t bitmap_bytes = ((block_bytes / 512 + 7) / 8 + 511) / 512 * 512;
  ContainerAllocation allocation;
  for (uint64_t i = 0; i < needed; ++i) {
    const uint64_t block_sector = ReadBe32(table.data() + i * 4);
    if (block_sector == kUnallocated)
      continue;
    const uint64_t first = i * block_bytes;
    const uint64_t end = std::min(disk_size, first + block_bytes);
    AppendRun(allocation.data, first, end, kShortestKeptHole);
    // The block's sector bitmap comes first, in whole sectors.
    const uint64_t block_end = block_sector * 512 + bitmap_bytes + block_bytes;
    if (block_end > file_size)
      AppendRun(allocation.missing, first, end);
  }
  return allocation;
}

}  // namespace bootlens
