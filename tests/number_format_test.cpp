// SPDX-License-Identifier: Apache-2.0
#include "text/number_format.h"

#include <gtest/gtest.h>

namespace bootlens {
namespace {

// The digit count is a minimum and never cuts: 2711676h asked for with 2 digits keeps all seven,
// while 0 with 4 becomes 0000.
TEST(NumberFormat, HexPadsToMinimumAndGrowsBeyondIt) {
  struct Case {
    uint64_t value;
    int digits;
    const char* text;
  } cases[] = {{0, 1, "0"},
               {0, 4, "0000"},
               {0xAB, 1, "AB"},
               {0x2711676, 2, "2711676"},
               {0xFFFFFFFF, 8, "FFFFFFFF"},
               {0xE8C4F2A19B3D5061ull, 4, "E8C4F2A19B3D5061"}};
  for (const auto& c : cases)
    EXPECT_EQ(Hex(c.value, c.digits), c.text) << c.value;
}

TEST(NumberFormat, DecimalHasNoSeparatorsAndKeepsSign) {
  EXPECT_EQ(Dec(uint64_t{4294967295u}), "4294967295");
  // The sign survives in a value that needs nearly all 64 bits.
  EXPECT_EQ(Dec(int64_t{-1673946385566838687}), "-1673946385566838687");
  // 63 is 3Fh, padded to the four digits asked for.
  EXPECT_EQ(DecTabHex(63, 4), "63\t( 003Fh )");
}

}  // namespace
}  // namespace bootlens
