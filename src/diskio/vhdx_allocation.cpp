// SPDX-License-Identifier: Apache-2.0
#include <array>
#include <cstring>
#include <vector>

#include "diskio/container_allocation.h"
#include "diskio/little_endian.h"

namespace bootlens {
namespace {

using Guid = std::array<uint8_t, 16>;  // as stored: the first three fields little-endian

constexpr Guid kBatRegion = {0x66, 0x77, 0xc2, 0x2d, 0x23, 0xf6, 0x00, 0x42,
                             0x9d, 0x64, 0x11, 0x5e, 0x9b, 0xfd, 0x4a, 0x08};
constexpr Guid kMetadataRegion = {0x06, 0xa2, 0x7c, 0x8b, 0x90, 0x47, 0x9a, 0x4b,
                                  0xb8, 0xfe, 0x57, 0x5f, 0x05, 0x0f, 0x88, 0x6e};
constexpr Guid kFileParameters = {0x37, 0x67, 0xa1, 0xca, 0x36, 0xfa, 0x43, 0x4d,
                                  0xb3, 0xb6, 0x33, 0xf0, 0xaa, 0x44, 0xe7, 0x6b};
constexpr Guid kLogicalSectorSize = {0x1d, 0xbf, 0x41, 0x81, 0x6f, 0xa9, 0x09, 0x47,
                                     0xba, 0x47, 0xf2, 0x33, 0xa8, 0xfa, 0xab, 0x5f};

constexpr uint64_t kRegionTables[] = {192 * 1024, 256 * 1024};
constexpr uint32_t kRegionTableBytes = 64 * 1024;
constexpr uint32_t kMetadataTableBytes = 64 * 1024;
constexpr uint32_t kHasParent = 2;  // file parameters flag: a differencing disk
constexpr uint64_t kFullyPresent = 6;
constexpr uint64_t kPartiallyPresent = 7;
constexpr uint64_t kSmallestVhdxBlock = 1u << 20;
constexpr uint64_t kLargestVhdxBlock = 256u << 20;

bool IsGuid(const uint8_t* p, const Guid& guid) {
  return std::memcmp(p, guid.data(), guid.size()) == 0;
}

struct Region {
  uint64_t offset = 0;
  uint32_t length = 0;
};

// The BAT and metadata regions of the first region table that is whole.
std::optional<std::pair<Region, Region>> ReadRegions(int fd) {
  std::vector<uint8_t> table(kRegionTableBytes);
  for (const uint64_t at : kRegionTables) {
    if (!ReadExactlyAt(fd, at, table) || std::memcmp(table.data(), "regi", 4) != 0)
      continue;
    const uint32_t count = ReadLe32(table.data() + 8);
    if (count > (kRegionTableBytes - 16) / 32)
      continue;
    Region bat, metadata;
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* entry = table.data() + 16 + i * 32;
      const Region region{ReadLe64(entry + 16), ReadLe32(entry + 24)};
      if (IsGuid(entry, kBatRegion))
        bat = region;
      else if (IsGuid(entry, kMetadataRegion))
        metadata = region;
    }
    if (bat.length != 0 && metadata.length != 0)
      return std::make_pair(bat, metadata);
  }
  return std::nullopt;
}

struct Parameters {
  uint64_t block_bytes = 0;
  uint64_t sector_bytes = 0;
};

std::optional<Parameters> ReadParameters(int fd, uint64_t file_size, const Region& metadata) {
  std::vector<uint8_t> table(kMetadataTableBytes);
  if (metadata.length < kMetadataTableBytes || metadata.offset > file_size ||
      !ReadExactlyAt(fd, metadata.offset, table) || std::memcmp(table.data(), "metadata", 8) != 0)
    return std::nullopt;
  const uint16_t count = ReadLe16(table.data() + 10);
  if (count > (kMetadataTableBytes - 32) / 32)
    return std::nullopt;
  Parameters parameters;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* entry = table.data() + 32 + i * 32;
    const uint32_t item_offset = ReadLe32(entry + 16);
    const uint32_t item_length = ReadLe32(entry + 20);
    if (item_offset > metadata.length || item_length < 4 ||
        item_length > metadata.length - item_offset)
      continue;
    uint8_t item[8] = {};
    if (!ReadExactlyAt(fd, metadata.offset + item_offset, std::span<uint8_t>(item, 8)))
      return std::nullopt;
    if (IsGuid(entry, kFileParameters)) {
      if (ReadLe32(item + 4) & kHasParent)
        return std::nullopt;
      parameters.block_bytes = ReadLe32(item);
    } else if (IsGuid(entry, kLogicalSectorSize)) {
      parameters.sector_bytes = ReadLe32(item);
    }
  }
  const uint64_t block = parameters.block_bytes;
  if (block < kSmallestVhdxBlock || block > kLargestVhdxBlock || (block & (block - 1)) != 0 ||
      (parameters.sector_bytes != 512 && parameters.sector_bytes != 4096))
    return std::nullopt;
  return parameters;
}

}  // namespace

std::optional<ContainerAllocation> VhdxAllocation(int fd, uint64_t file_size, uint64_t disk_size) {
  const auto regions = ReadRegions(fd);
  if (!regions)
    return std::nullopt;
  const auto& [bat, metadata] = *regions;
  const auto parameters = ReadParameters(fd, file_size, metadata);
  if (!parameters)
    return std::nullopt;
  // Each chunk of payload blocks is followed by the entry of its sector bitmap block.
  const uint64_t chunk_ratio =
      (uint64_t{1} << 23) * parameters->sector_bytes / parameters->block_bytes;
  const uint64_t blocks = (disk_size + parameters->block_bytes - 1) / parameters->block_bytes;
  const uint64_t entries = blocks == 0 ? 0 : blocks + (blocks - 1) / chunk_ratio;
  if (chunk_ratio == 0 || entries > kMostTableEntries || entries * 8 > bat.length ||
      bat.offset > file_size || entries * 8 > file_size - bat.offset)
    return std::nullopt;
  std::vector<uint8_t> table(entries * 8);
  if (!ReadExactlyAt(fd, bat.offset, table))
    return std::nullopt;
  ContainerAllocation allocation;
  for (uint64_t block = 0; block < blocks; ++block) {
    const uint64_t entry = ReadLe64(table.data() + (block + block / chunk_ratio) * 8);
    const uint64_t state = entry & 7;
    if (state != kFullyPresent && state != kPartiallyPresent)
      continue;
    const uint64_t first = block * parameters->block_bytes;
    const uint64_t end = std::min(disk_size, first + parameters->block_bytes);
    AppendRun(allocation.data, first, end, kShortestKeptHole);
    const uint64_t block_offset = (entry >> 20) << 20;  // in whole MiB
    if (block_offset > file_size || parameters->block_bytes > file_size - block_offset)
      AppendRun(allocation.missing, first, end);
  }
  return allocation;
}

}  // namespace bootlens
