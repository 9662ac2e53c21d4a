// SPDX-License-Identifier: Apache-2.0
#include "partitions/chs_lba.h"

namespace bootlens {

// Converts between absolute sector numbers and cylinder, head and sector values by plain
// arithmetic without state. Sectors count from 1 while cylinders and heads count from 0, hence the
// + 1 and - 1 in the two directions. A geometry value of 0 gives 0 instead of a division by zero.
int64_t LbaEndSector(int64_t start, int64_t count) {
  if (count == 0)
    return 0;
  return start + count - 1;
}

uint8_t ChsSector(uint16_t packed) {
  return static_cast<uint8_t>(packed & 0x3F);
}

uint16_t ChsCylinder(uint16_t packed) {
  // The top two bits of the low byte are cylinder bits 8 and 9: for FFC1h, C0h << 2 is 300h, and
  // with FFh from the high byte that makes 1023.
  return static_cast<uint16_t>(((packed & 0xC0) << 2) | (packed >> 8));
}

uint8_t LbaToChsSector(uint32_t lba, uint8_t sectors_per_track) {
  if (sectors_per_track == 0)
    return 0;
  return static_cast<uint8_t>(lba % sectors_per_track + 1);
}

uint16_t LbaToChsHead(uint32_t lba, uint8_t sectors_per_track, uint8_t heads) {
  if (sectors_per_track == 0 || heads == 0)
    return 0;
  return static_cast<uint16_t>((lba / sectors_per_track) % heads);
}

uint32_t LbaToChsCylinder(uint32_t lba, uint8_t sectors_per_track, uint8_t heads) {
  if (sectors_per_track == 0 || heads == 0)
    return 0;
  return (lba / sectors_per_track) / heads;
}

uint32_t ChsToLba(uint32_t head, uint32_t highest_head_index, uint16_t packed,
                  uint16_t sectors_per_track) {
  // Signed 64-bit, so that a sector field of 0 gives -1 here instead of wrapping. With head 254,
  // cylinder 1023, sector 63 and 63 sectors per track the sum is 62 + 16002 + 16434495 = 16450559.
  int64_t total = static_cast<int64_t>(ChsSector(packed)) - 1;
  total += static_cast<int64_t>(head) * sectors_per_track;
  total += static_cast<int64_t>(ChsCylinder(packed)) *
           (static_cast<int64_t>(highest_head_index) + 1) * sectors_per_track;
  if (total < 0)
    return 0;
  return static_cast<uint32_t>(total);
}

}  // namespace bootlens
