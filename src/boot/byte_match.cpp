// SPDX-License-Identifier: Apache-2.0
#include "boot/byte_match.h"

#include <algorithm>

namespace bootlens {
namespace {

// Compares raw disk bytes with text without copying either; both the fixed-offset test and the
// search go through one unsigned comparison.
bool SameByte(uint8_t a, char b) {
  return a == static_cast<uint8_t>(b);
}

}  // namespace

bool HoldsAt(std::span<const uint8_t> bytes, size_t offset, std::string_view expected) {
  // Subtracting only after the offset is known to fit keeps the unsigned arithmetic from wrapping,
  // as offset plus length could.
  if (offset > bytes.size() || expected.size() > bytes.size() - offset)
    return false;
  return std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                    bytes.begin() + static_cast<std::ptrdiff_t>(offset + expected.size()),
                    expected.begin(), SameByte);
}

bool Contains(std::span<const uint8_t> bytes, std::string_view text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end(), SameByte) != bytes.end();
}

}  // namespace bootlens
