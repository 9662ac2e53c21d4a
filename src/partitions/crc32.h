// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>

namespace bootlens {

// The CRC-32 of GPT headers and entry arrays (IEEE 802.3, reflected, polynomial EDB88320h),
// the same as zlib's crc32.
uint32_t Crc32(std::span<const uint8_t> bytes);

// Continues a CRC over more bytes: Crc32Update(Crc32(a), b) == Crc32(a followed by b).
uint32_t Crc32Update(uint32_t crc, std::span<const uint8_t> bytes);

}  // namespace bootlens
