// SPDX-License-Identifier: Apache-2.0
#include "device/identify_strings.h"

#include <optional>
#include <utility>

namespace bootlens {
namespace {

// Turns the raw bytes of drive identity fields into readable text by decoding hex digits,
// exchanging byte pairs and trimming the ends. The functions are stateless and return new strings;
// for a hex-coded ATA serial, decoding comes before the exchange.
bool IsBlankOrControl(char c) {
  // Without the cast, bytes above 127 would be negative where char is signed and would be trimmed
  // as blanks.
  return static_cast<unsigned char>(c) <= 32;
}

std::optional<uint8_t> HexDigitValue(char c) {
  if (c >= '0' && c <= '9')
    return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F')
    return static_cast<uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f')
    return static_cast<uint8_t>(c - 'a' + 10);
  return std::nullopt;
}

std::string_view AsChars(std::span<const uint8_t> bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

std::string TrimText(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlankOrControl(text[begin]))
    ++begin;
  while (end > begin && IsBlankOrControl(text[end - 1]))
    --end;
  return std::string(text.substr(begin, end - begin));
}

std::string SwapPairsText(std::string_view bytes) {
  std::string text(bytes);
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    std::swap(text[i], text[i + 1]);
  // Trimming has to wait until after the exchange, since removing a leading blank earlier would
  // shift every pair.
  return TrimText(text);
}

std::string SwapPairsText(std::span<const uint8_t> bytes) {
  return SwapPairsText(AsChars(bytes));
}

std::string HexPairsToText(std::string_view hex) {
  std::string text;
  text.reserve(hex.size() / 2);
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    const auto high = HexDigitValue(hex[i]);
    const auto low = HexDigitValue(hex[i + 1]);
    // A bad pair still yields one character, so later ones keep their positions for a following
    // pair exchange. "3257" becomes "2W", which SwapPairsText turns into "W2".
    text.push_back(high && low ? static_cast<char>((*high << 4) | *low) : '\0');
  }
  return text;
}

std::string RawBytesText(std::span<const uint8_t> bytes) {
  return TrimText(AsChars(bytes));
}

}  // namespace bootlens
