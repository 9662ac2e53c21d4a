// SPDX-License-Identifier: Apache-2.0
#include "partitions/crc32.h"

#include <array>

namespace bootlens {
namespace {

// Computes CRC-32 checksums one byte per step. The table, built at compile time, holds the result
// of eight single-bit steps for each byte value, and Crc32Update folds it into the running value.
constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k)
      c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

uint32_t Crc32Update(uint32_t crc, std::span<const uint8_t> bytes) {
  // Undoes the final inversion of an earlier call, which is what lets calls be chained; a starting
  // value of 0 becomes FFFFFFFFh.
  uint32_t c = ~crc;
  for (const uint8_t b : bytes)
    c = kTable[(c ^ b) & 0xFF] ^ (c >> 8);
  return ~c;
}

uint32_t Crc32(std::span<const uint8_t> bytes) {
  return Crc32Update(0, bytes);
}

}  // namespace bootlens
