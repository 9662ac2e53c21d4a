// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "diskio/rescue_map.h"
#include "test_support.h"

namespace bootlens {
namespace {

// Feeds mapfile text to the parser and checks the blocks it yields, the line and message it gives
// on refusal, and the sector runs derived from a good map. Parse wraps a string as a stream,
// UnrescuedSectors turns the parsed map into runs for a given sector size, and Runs flattens those
// into one string. A map must have parsed before its runs can be asked for, which is why the tests
// assert on it first.
RescueMapParse Parse(const std::string& text) {
  std::istringstream in(text);
  return ParseRescueMap(in);
}

// Writes each run as first, last and status with a trailing space, so sectors 2 to 3 with status
// '-' become "2-3- ". The second hyphen is the status, not a separator, and no runs give an empty
// string.
std::string Runs(const std::vector<UnrescuedRun>& runs) {
  std::string text;
  for (const UnrescuedRun& run : runs)
    text += std::to_string(run.first) + "-" + std::to_string(run.last) + run.status + " ";
  return text;
}

TEST(RescueMap, ReadsWhatDdrescueWrites) {
  const RescueMapParse parsed = Parse(
      "# Mapfile. Created by GNU ddrescue version 1.27\n"
      "# Command line: ddrescue -d /dev/sdb disk.img disk.map\n"
      "\n"
      "# current_pos  current_status  current_pass\n"
      "0x00120000     /               1\n"
      "#      pos        size  status\n"
      "0x00000000  0x00000400  +\n"
      "0x00000400  0x00000200  -\n"
      "1536        512         /\n"
      "04000       0x800       *\r\n"
      "0x00001000  0x00001000  ?\n");
  ASSERT_TRUE(parsed.map) << parsed.line << ": " << parsed.error;
  const RescueMap& map = *parsed.map;
  EXPECT_EQ(map.current_pos, 0x120000u);
  EXPECT_EQ(map.current_status, '/');
  ASSERT_EQ(map.blocks.size(), 5u);
  EXPECT_EQ(map.blocks[2].pos, 1536u);
  // A leading zero means octal: 04000 is 2048, just where the block at 1536 with 512 bytes ends.
  // Read as decimal it would leave a gap.
  EXPECT_EQ(map.blocks[3].pos, 04000u);
  EXPECT_EQ(map.blocks[3].size, 0x800u);
  EXPECT_EQ(map.blocks[3].status, '*');
  // The end is the last block's position plus its size, 0x1000 + 0x1000.
  EXPECT_EQ(map.End(), 0x2000u);
  // Maps of ddrescue before 1.20 have no pass on the position line.
  EXPECT_TRUE(Parse("0 +\n0 512 +\n").map);
}

TEST(RescueMap, MalformedMapsAreRefusedWithTheirLine) {
  struct Case {
    std::string text;
    int line;
    std::string error;
  } cases[] = {
      {"", 1, "no current position line"},
      {"# only comments\n", 2, "no current position line"},
      {"0 ? 1\n", 2, "no blocks"},
      {"0 ? 1 7\n", 1, "2 or 3 fields"},
      {"zero ? 1\n", 1, "'zero' is not a position"},
      {"0 X 1\n", 1, "'X' is not a current status"},
      {"0 ? 1\n0 512\n", 2, "3 fields"},
      {"0 ? 1\n0 512 + extra\n", 2, "3 fields"},
      {"0 ? 1\n# c\n0 512 x\n", 3, "'x' is not a block status"},
      {"0 ? 1\n0 0 +\n", 2, "'0' is not a block size"},
      {"0 ? 1\n-512 512 +\n", 2, "'-512' is not a position"},
      {"0 ? 1\n0x 512 +\n", 2, "'0x' is not a position"},
      {"0 ? 1\n09 512 +\n", 2, "'09' is not a position"},
      {"0 ? 1\n0 99999999999999999999 +\n", 2, "is not a block size"},
      {"0 ? 1\n0xFFFFFFFFFFFFFE00 0x400 +\n", 2, "past the largest position"},
      {"0 ? 1\n0 1024 +\n512 512 -\n", 3, "overlaps the one above it"},
      {"0 ? 1\n1024 512 +\n0 512 -\n", 3, "starts before the one above it"},
      {"0 ? 1\n" + std::string(2000, '0') + " 512 +\n", 2, "longer than 1024"},
  };
  for (const Case& c : cases) {
    // Cut to 60 characters, since one case holds a position of 2000 digits.
    SCOPED_TRACE(c.text.substr(0, 60));
    const RescueMapParse parsed = Parse(c.text);
    EXPECT_FALSE(parsed.map);
    EXPECT_EQ(parsed.line, c.line);
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
  }
}

// Every sector not wholly inside rescued blocks is unrescued, with the worst status of its
// parts; gaps between blocks were never tried.
TEST(RescueMap, SectorsNotWhollyRescued) {
  // The same blocks appear with both sector sizes to show the effect of rounding outwards. Bytes
  // 1024 to 2047 bad are sectors 2 and 3 at 512 bytes, but make the whole of sector 0 bad at 4096.
  // Equal statuses join across block borders, as in "0-3- ", while differing ones stay separate
  // runs.
  struct Case {
    std::string blocks;
    uint32_t sector_size;
    std::string runs;
  } cases[] = {
      {"0 0x4000 +\n", 512, ""},
      {"0 1024 +\n1024 1024 -\n2048 2048 +\n", 512, "2-3- "},
      {"0 1024 +\n1024 1024 -\n2048 2048 +\n", 4096, "0-0- "},
      // A bad sector inside a non-trimmed area: its 512-byte sector is bad, the rest not.
      {"0 512 *\n512 512 -\n1024 1024 *\n", 512, "0-0* 1-1- 2-3* "},
      {"0 512 *\n512 512 -\n1024 1024 *\n", 4096, "0-0- "},
      // Half a sector rescued is not a rescued sector.
      {"0 768 +\n768 256 ?\n1024 1024 +\n", 512, "1-1? "},
      {"0 512 +\n1024 512 +\n", 512, "1-1? "},
      {"0 512 ?\n512 512 /\n1024 512 ?\n", 512, "0-0? 1-1/ 2-2? "},
      {"0 1024 -\n1024 1024 -\n", 512, "0-3- "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocks + " @" + std::to_string(c.sector_size));
    // The parser demands a position line before any block, so each case gets one put in front.
    const RescueMapParse parsed = Parse("0 ? 1\n" + c.blocks);
    ASSERT_TRUE(parsed.map) << parsed.error;
    EXPECT_EQ(Runs(UnrescuedSectors(*parsed.map, c.sector_size)), c.runs);
  }
}

// A map made by GNU ddrescuelog from a list of bad sectors reads back as those sectors.
TEST(RescueMap, MapMadeByDdrescuelog) {
  if (!test::HaveTool("ddrescuelog"))
    GTEST_SKIP() << "ddrescuelog (gddrescue) is not installed";
  test::TempDir dir;
  const auto map_path = dir.path() / "disk.map";
  // The listed numbers are 512-byte blocks of a 16384-byte disk. In "-+" the first character is
  // the status for listed blocks and the second for the rest.
  const std::string command =
      "printf '2\\n3\\n10\\n' | ddrescuelog -b 512 -s 16384 "
      "--create-mapfile=-+ '" +
      map_path.string() + "' 2>&1";
  // A pipeline's exit status is that of its last command, so this checks ddrescuelog and not
  // printf.
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(map_path);
  const RescueMapParse parsed = ParseRescueMap(in);
  ASSERT_TRUE(parsed.map) << parsed.line << ": " << parsed.error;
  EXPECT_EQ(parsed.map->End(), 16384u);
  EXPECT_EQ(Runs(UnrescuedSectors(*parsed.map, 512)), "2-3- 10-10- ");
  EXPECT_EQ(RescueStatusText('-'), "bad sector");
  EXPECT_EQ(RescueStatusText('?'), "never tried");
}

}  // namespace
}  // namespace bootlens
