// SPDX-License-Identifier: Apache-2.0
#include "text/number_format.h"

namespace bootlens {

// Formats numbers as text. Hex gathers digits lowest first, pads, then reverses, so 0 still gives
// one digit and Hex(0x1F, 4) gives "001F".
std::string Hex(uint64_t value, int min_digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string reversed;
  do {
    reversed.push_back(kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  while (static_cast<int>(reversed.size()) < min_digits)
    reversed.push_back('0');
  return std::string(reversed.rbegin(), reversed.rend());
}

std::string VolumeSerialText(uint32_t serial) {
  return Hex(serial >> 16, 4) + "-" + Hex(serial & 0xFFFF, 4);
}

std::string Dec(uint64_t value) {
  return std::to_string(value);
}

std::string Dec(int64_t value) {
  return std::to_string(value);
}

std::string DecTabHex(uint64_t value, int min_hex_digits) {
  // DecTabHex(255, 4) gives "255", a tab and "( 00FFh )".
  return Dec(value) + kTab + "( " + Hex(value, min_hex_digits) + "h )";
}

}  // namespace bootlens
