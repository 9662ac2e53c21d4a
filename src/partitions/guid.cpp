// SPDX-License-Identifier: Apache-2.0
#include "partitions/guid.h"

#include <algorithm>

namespace bootlens {
namespace {

constexpr char kDigits[] = "0123456789abcdef";

void AppendByte(std::string& text, uint8_t b) {
  text += kDigits[b >> 4];
  text += kDigits[b & 0x0F];
}

}  // namespace

bool Guid::IsZero() const {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

Guid ReadGuid(const uint8_t* p) {
  Guid guid;
  std::copy(p, p + 16, guid.bytes.begin());
  return guid;
}

std::string GuidText(const Guid& guid) {
  // Byte order of the text groups: 4 and 2 and 2 bytes reversed, then 2 and 6 as stored.
  static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  std::string text;
  text.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10)
      text += '-';
    AppendByte(text, guid.bytes[static_cast<size_t>(kOrder[i])]);
  }
  return text;
}

}  // namespace bootlens
