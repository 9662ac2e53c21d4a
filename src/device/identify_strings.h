// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace bootlens {

// Removes all leading and trailing characters whose code is 32 or less (blanks, control
// characters, zero bytes); characters inside the text stay.
std::string TrimText(std::string_view text);

// The bytes in reading order with every complete pair exchanged (an ATA identify string
// keeps the first character of each pair in the high byte of a little-endian word), trimmed.
// An odd last byte has no partner and stays where it is.
std::string SwapPairsText(std::span<const uint8_t> bytes);
std::string SwapPairsText(std::string_view bytes);

// Half as many characters as `hex` has digits (an odd last digit is ignored): character k is
// the value of digits 2k and 2k+1; a pair that is no hexadecimal number gives character 0.
std::string HexPairsToText(std::string_view hex);

// Every byte as one character, zero bytes included, then trimmed.
std::string RawBytesText(std::span<const uint8_t> bytes);

}  // namespace bootlens
