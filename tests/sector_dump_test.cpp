// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "bootsector/char_field.h"
#include "bootsector/sector_dump.h"
#include "text/memory_pane.h"

namespace bootlens {
namespace {

SectorBuffer ExampleSector() {
  SectorBuffer s{};
  const uint8_t head[16] = {0x48, 0x65, 0x6C, 0x6C, 0x6F, 0x2C, 0x20, 0x77,
                            0x6F, 0x72, 0x6C, 0x64, 0x21, 0x00, 0x0A, 0x39};
  std::copy(std::begin(head), std::end(head), s.begin());
  return s;
}

TEST(SectorDump, HexLinesCarryOffsetsAndEndInASpace) {
  MemoryPane pane;
  // A line left from earlier content: if the dump appended instead of replacing, the count below
  // would be 33, not 512 / 16 = 32.
  pane.Append("stale");
  ShowSectorHex(pane, ExampleSector());
  ASSERT_EQ(pane.Count(), 32);
  EXPECT_EQ(pane.Line(0), "000 - 48 65 6C 6C 6F 2C 20 77 6F 72 6C 64 21 00 0A 39 ");
  EXPECT_EQ(pane.Line(1), "010 - 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ");
  EXPECT_EQ(pane.Line(31).substr(0, 6), "1F0 - ");
  // Each line is 6 characters of offset and dash plus 16 bytes at 3 characters each, 6 + 48 = 54,
  // with the trailing space counted.
  for (const auto& line : pane.Lines())
    EXPECT_EQ(line.size(), 54u);
  EXPECT_TRUE(pane.IsVisible());
}

TEST(SectorDump, AsciiShowsOnlyLettersAndDigits) {
  MemoryPane pane;
  ShowSectorAscii(pane, ExampleSector());
  ShowSectorAscii(pane, ExampleSector());  // replaces, never appends
  ASSERT_EQ(pane.Count(), 32);
  // Two groups of eight, each followed by a space. The comma and the space of the text both become
  // dots, so a blank in the output is always a separator.
  EXPECT_EQ(pane.Line(0), "Hello..w orld...9 ");
  EXPECT_EQ(pane.Line(1), "........ ........ ");
}

TEST(SectorDump, HighBytesFollowWindows1252) {
  SectorBuffer s{};
  // e-acute and S-caron are letters, the euro sign and the section sign are not; the
  // superscript two counts as a digit.
  const uint8_t bytes[] = {0xE9, 0x8A, 0x80, 0xA7, 0xB2, 0xD7, 0xFF, 0x41};
  std::copy(std::begin(bytes), std::end(bytes), s.begin());
  MemoryPane pane;
  ShowSectorAscii(pane, s);
  // The bytes come out as UTF-8, so the string is longer in bytes than the 18 characters shown.
  // D7h, the multiplication sign, becomes a dot although FFh, a letter, is kept.
  EXPECT_EQ(pane.Line(0), "\u00E9\u0160..\u00B2.\u00FFA ........ ");
}

TEST(CharFieldToText, StopsAtControlBytesAndKeepsSpaces) {
  struct Case {
    std::vector<uint8_t> field;
    int count;
    std::string text;
  } cases[] = {
      {{'M', 'S', 'D', 'O', 'S', '5', '.', '0'}, 8, "MSDOS5.0"},
      {{'N', 'O', ' ', 'N', 'A', 'M', 'E', ' ', ' ', ' ', ' '}, 11, "NO NAME    "},
      {{0x00, 'A', 'B'}, 3, ""},
      {{'A', 'B', 'C', 'D', 0x00, 'E'}, 6, "ABCD"},
      {{'A', 0x1F, 'B'}, 3, "A"},
      {{'X', 0xE9, 0x7F}, 3, "X\u00E9\x7F"},
      {{'A', 'B'}, 0, ""},
  };
  // A byte below 20h ends the text, so 1Fh cuts after the A while 7Fh is kept. Trailing spaces
  // stay, and a count of 0 gives an empty string even when the field holds text.
  for (const auto& c : cases) {
    EXPECT_EQ(CharFieldToText(c.field.data(), static_cast<int>(c.field.size()), c.count), c.text);
  }
}

}  // namespace
}  // namespace bootlens
