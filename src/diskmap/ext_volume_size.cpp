// SPDX-License-Identifier: Apache-2.0
#include "diskmap/ext_volume_size.h"

#include <vector>

#include "diskio/little_endian.h"

namespace bootlens {
namespace {

// Finds the size of an ext volume from its superblock, which lies 1024 bytes into the volume
// whatever the block size. Any check that fails on the way gives nullopt.
constexpr uint64_t kSuperblockByte = 1024;
constexpr uint32_t kSuperblockBytes = 1024;
constexpr uint16_t kExtMagic = 0xEF53;
constexpr uint32_t kIncompat64Bit = 0x80;
constexpr uint32_t kMaxLogBlockSize = 6;  // 64 KiB blocks

}  // namespace

std::optional<uint64_t> ExtVolumeSectors(const DiskContext& disk, uint64_t start) {
  const std::optional<uint64_t> base = disk.ByteOffset(start);
  if (!base)
    return std::nullopt;
  std::vector<uint8_t> sb(kSuperblockBytes);
  if (disk.ReadBytes(*base + kSuperblockByte, sb).error_number != 0)
    return std::nullopt;
  if (ReadLe16(sb.data() + 0x38) != kExtMagic)
    return std::nullopt;
  const uint32_t log_block_size = ReadLe32(sb.data() + 0x18);
  // Checked before the shift below, since a shift by 64 or more is undefined. A value of 2 gives
  // blocks of 1024 << 2 = 4096 bytes.
  if (log_block_size > kMaxLogBlockSize)
    return std::nullopt;
  uint64_t blocks = ReadLe32(sb.data() + 0x04);
  // The upper half of the count is used only under the 64-bit flag; a low half of 0 with an upper
  // half of 1 is 2^32 blocks.
  if ((ReadLe32(sb.data() + 0x60) & kIncompat64Bit) != 0)
    blocks |= uint64_t{ReadLe32(sb.data() + 0x150)} << 32;
  const uint64_t block_bytes = uint64_t{1024} << log_block_size;
  // Bounded above: 2^48 blocks of 64 KiB would not fit 64 bits of bytes.
  if (blocks == 0 || blocks > (UINT64_MAX / block_bytes))
    return std::nullopt;
  return (blocks * block_bytes + disk.logical_sector_size - 1) / disk.logical_sector_size;
}

}  // namespace bootlens
