// SPDX-License-Identifier: Apache-2.0
#include "diskmap/iec_size.h"

namespace bootlens {

// Picks the largest unit that fits, then works out the tenths in integers, so no floating-point
// error enters.
std::string IecSize(uint64_t bytes) {
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  if (bytes < 1024)
    return std::to_string(bytes) + " B";
  int unit = 0;
  uint64_t whole = bytes / 1024;
  uint64_t scale = 1024;
  while (whole >= 1024 && unit < 5) {
    whole /= 1024;
    scale *= 1024;
    ++unit;
  }
  // Tenths, rounded half up; remainder x 10 fits: the remainder is below 2^60.
  const uint64_t remainder = bytes % scale;
  uint64_t shown_whole = bytes / scale;
  uint64_t shown_tenth = (remainder * 10 + scale / 2) / scale;
  // Tenths that round up to ten carry over: 2047 bytes give 1 and 10 tenths, shown as "2.0 KiB".
  if (shown_tenth == 10) {
    ++shown_whole;
    shown_tenth = 0;
  }
  return std::to_string(shown_whole) + "." + std::to_string(shown_tenth) + " " + kUnits[unit];
}

}  // namespace bootlens
