// SPDX-License-Identifier: Apache-2.0
#include "sectorview/crc32c.h"

namespace bootlens {

// Computes a CRC bit by bit without a table, returning `crc` unchanged for an empty span.
uint32_t Crc32cRaw(uint32_t crc, std::span<const uint8_t> bytes) {
  for (const uint8_t b : bytes) {
    crc ^= b;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0x82F63B78u : 0);
  }
  return crc;
}

}  // namespace bootlens
