// SPDX-License-Identifier: Apache-2.0
#include "health/counter128_text.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace bootlens {

// Turns 128-bit counters into text in two independent ways. DecimalText is exact: it divides in
// integers and collects digits from the last to the first. ScaledBytesText goes through floating
// point and rounds to two decimals, so it suits display only.
std::string DecimalText(const Counter128& counter) {
  // Long division by ten over four 32-bit limbs, most significant first.
  std::array<uint64_t, 4> limbs = {counter.high >> 32, counter.high & 0xFFFFFFFF, counter.low >> 32,
                                   counter.low & 0xFFFFFFFF};
  std::string digits;
  while (std::any_of(limbs.begin(), limbs.end(), [](uint64_t limb) { return limb != 0; })) {
    uint64_t remainder = 0;
    for (uint64_t& limb : limbs) {
      // The remainder is at most 9, so this stays below 10 * 2^32 and each quotient fits its
      // 32-bit limb again.
      const uint64_t value = remainder << 32 | limb;
      limb = value / 10;
      remainder = value % 10;
    }
    digits.push_back(static_cast<char>('0' + remainder));
  }
  if (digits.empty())
    return "0";
  std::reverse(digits.begin(), digits.end());
  return digits;
}

std::string ScaledBytesText(const Counter128& counter, unsigned factor) {
  static constexpr const char* kUnits[] = {"B", "kB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
  long double bytes = (static_cast<long double>(counter.high) * 18446744073709551616.0L +
                       static_cast<long double>(counter.low)) *
                      factor;
  size_t unit = 0;
  // Two units at factor 512000 make 1024000 bytes, which prints as "1.02 MB". The unit bound keeps
  // larger values in YB.
  while (bytes >= 1000.0L && unit + 1 < std::size(kUnits)) {
    bytes /= 1000.0L;
    ++unit;
  }
  std::array<char, 64> text{};
  if (unit == 0)
    std::snprintf(text.data(), text.size(), "%.0Lf %s", bytes, kUnits[unit]);
  else
    std::snprintf(text.data(), text.size(), "%.2Lf %s", bytes, kUnits[unit]);
  return text.data();
}

}  // namespace bootlens
