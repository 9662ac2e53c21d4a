// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>

namespace bootlens {

// Upper-case hexadecimal, zero-padded to at least `min_digits` (more when the value needs them).
std::string Hex(uint64_t value, int min_digits);

// Decimal without separators or leading zeros.
std::string Dec(uint64_t value);
std::string Dec(int64_t value);
inline std::string Dec(uint32_t value) {
  return Dec(static_cast<uint64_t>(value));
}
inline std::string Dec(int32_t value) {
  return Dec(static_cast<int64_t>(value));
}
inline std::string Dec(uint16_t value) {
  return Dec(static_cast<uint64_t>(value));
}
inline std::string Dec(uint8_t value) {
  return Dec(static_cast<uint64_t>(value));
}

// A FAT or exFAT volume serial as DOS and libblkid show it: "1A2B-3C4D".
std::string VolumeSerialText(uint32_t serial);

// The common "decimal<TAB>( hexh )" value form of the analysis panes.
std::string DecTabHex(uint64_t value, int min_hex_digits);

constexpr char kTab = '\t';

}  // namespace bootlens
