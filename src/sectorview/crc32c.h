// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>

namespace bootlens {

// CRC-32C (Castagnoli, reflected, polynomial 82F63B78h) continued from `crc` without the
// final inversion: the form ext4's metadata checksums store (seeded with FFFFFFFFh).
uint32_t Crc32cRaw(uint32_t crc, std::span<const uint8_t> bytes);

}  // namespace bootlens
