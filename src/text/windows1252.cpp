// SPDX-License-Identifier: Apache-2.0
#include "text/windows1252.h"

namespace bootlens {
namespace {

// Code points of 80h..9Fh; the five codes Windows-1252 leaves undefined keep their C1 value,
// as Windows' own conversion does.
constexpr char16_t kHighControlRange[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t CodePoint(uint8_t byte) {
  if (byte >= 0x80 && byte <= 0x9F)
    return kHighControlRange[byte - 0x80];
  return byte;
}

}  // namespace

std::string Windows1252ToUtf8(uint8_t byte) {
  const char32_t cp = CodePoint(byte);
  std::string out;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
  return out;
}

bool IsWindows1252AlphaNumeric(uint8_t byte) {
  if (byte < 0x80) {
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= 'a' && byte <= 'z');
  }
  switch (byte) {
    // Letters among the typographic block: f-hook, S/s caron, OE/oe, Z/z caron, Y diaeresis.
    case 0x83:
    case 0x8A:
    case 0x8C:
    case 0x8E:
    case 0x9A:
    case 0x9C:
    case 0x9E:
    case 0x9F:
    // Ordinal indicators and micro sign.
    case 0xAA:
    case 0xB5:
    case 0xBA:
    // Superscript digits, which Windows classes as digits.
    case 0xB2:
    case 0xB3:
    case 0xB9:
      return true;
    default:
      break;
  }
  // The Latin-1 letters, without the multiplication and division signs.
  return byte >= 0xC0 && byte != 0xD7 && byte != 0xF7;
}

}  // namespace bootlens
