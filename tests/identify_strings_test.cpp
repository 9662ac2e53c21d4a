// SPDX-License-Identifier: Apache-2.0
#include "device/identify_strings.h"

#include <gtest/gtest.h>

namespace bootlens {
namespace {

using namespace std::string_literals;

// Copies by the string's length, so zero bytes survive, provided the literal has the s suffix; a
// plain literal would end at its first zero.
std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// "DW", " C", "DW", "01", "ZE", "XE" swap to "WD", "C ", "WD", "10", "EZ", "EX".
TEST(IdentifyStrings, SwapPairsTextPutsPairsInReadingOrderAndTrims) {
  EXPECT_EQ(SwapPairsText(Bytes("DW CDW01ZEXE")), "WDC WD10EZEX");
  EXPECT_EQ(SwapPairsText(Bytes("    W -DCW6C")), "WD-WCC6");
  EXPECT_EQ(SwapPairsText(Bytes("100.A110\0\0\0\0"s)), "01.01A01");
  EXPECT_EQ(SwapPairsText(Bytes("BAC")), "ABC");  // the odd last byte stays in place
  EXPECT_EQ(SwapPairsText(Bytes("")), "");
  EXPECT_EQ(SwapPairsText(Bytes("A\0B\0"s)), "A\0B"s);  // inner zero bytes stay
}

// A pair that is not hex becomes a zero byte and keeps its place.
TEST(IdentifyStrings, HexPairsToText) {
  EXPECT_EQ(HexPairsToText("57442d"), "WD-");
  EXPECT_EQ(HexPairsToText("4a4B4"), "JK");  // odd last digit ignored, either case
  EXPECT_EQ(HexPairsToText("41zz42"), "A\0B"s);
  EXPECT_EQ(HexPairsToText("4"), "");
}

// The bytes are not swapped; zeros go only at the ends.
TEST(IdentifyStrings, RawBytesTextKeepsStoredOrderAndTrimsControlCharacters) {
  EXPECT_EQ(RawBytesText(Bytes("  \t100.A110\0\0"s)), "100.A110");
  EXPECT_EQ(RawBytesText(Bytes("a\0b"s)), "a\0b"s);
  EXPECT_EQ(RawBytesText(Bytes("\0\0\0"s)), "");
  EXPECT_EQ(TrimText("\x01 x y\x1f\x20"), "x y");
}

}  // namespace
}  // namespace bootlens
