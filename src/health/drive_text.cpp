// SPDX-License-Identifier: Apache-2.0
#include "health/drive_text.h"

#include "text/windows1252.h"

namespace bootlens {

// Brings 8-bit texts and paths to UTF-8. DriveTextUtf8 converts byte by byte without looking at
// the content, while PathTextUtf8 first checks the whole path and converts only when the check
// fails.
std::string DriveTextUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char byte : bytes)
    text += Windows1252ToUtf8(static_cast<uint8_t>(byte));
  return text;
}

namespace {

// Whether `text` is well-formed UTF-8: no stray continuation bytes, no overlong or truncated
// sequences, nothing beyond U+10FFFF and no surrogates.
bool IsValidUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const auto lead = static_cast<uint8_t>(text[at]);
    size_t length = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
      ++at;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      cp = lead & 0x07;
    } else {
      return false;
    }
    if (at + length > text.size())
      return false;
    for (size_t i = 1; i < length; ++i) {
      const auto next = static_cast<uint8_t>(text[at + i]);
      if ((next & 0xC0) != 0x80)
        return false;
      cp = cp << 6 | (next & 0x3F);
    }
    // Indexed by sequence length, the smallest code point that needs that many bytes. C0 AF
    // decodes to 0x2F, below 0x80, and is refused as overlong.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    at += length;
  }
  return true;
}

}  // namespace

std::string PathTextUtf8(std::string_view path) {
  // One bad sequence makes the whole path Windows-1252, since decoding it in parts would mix two
  // encodings.
  return IsValidUtf8(path) ? std::string(path) : DriveTextUtf8(path);
}

}  // namespace bootlens
