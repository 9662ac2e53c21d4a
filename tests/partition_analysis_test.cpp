// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "partitions/partition_analysis.h"
#include "test_disk_image.h"
#include "text/memory_pane.h"

namespace bootlens {
namespace {

// Checks the two text panes that AnalyzePartition fills for one partition entry: the extent with
// its CHS figures in result1, the type and boot record details in result2. Analyze builds a sector
// with a single entry, runs the analysis on it and returns both panes for the tests to compare.
// The boot sector is passed in directly and the disk context is empty, so no image is needed.
// Expected line counts are exact, because they show which layout was chosen.
struct Analysis {
  MemoryPane result1;
  MemoryPane result2;
};

std::unique_ptr<Analysis> Analyze(const test::EntrySpec& spec, const SectorBuffer& boot = {}) {
  SectorBuffer mbr{};
  test::PutEntry(mbr, 1, spec);
  auto out = std::make_unique<Analysis>();
  // Old text in the second pane must be gone afterwards; the tests that compare its first line or
  // its full contents would fail if it were kept.
  out->result2.Append("stale");
  AnalyzePartition(out->result1, out->result2, GetPartitionEntries(mbr)[0], DiskContext{}, 1, boot,
                   [](const std::string&) {});
  EXPECT_TRUE(out->result1.IsVisible());
  EXPECT_TRUE(out->result2.IsVisible());
  return out;
}

// The end sector is 63 + 40965687 - 1 = 40965749. A cylinder has 255 * 63 = 16065 sectors, so this
// is cylinder 2549 with 16064 left over: head 254, sector 63. Cylinder 2549 is above 1023, the
// highest CHS can express, hence the last line.
TEST(PartitionAnalysis, NtfsExampleShowsExtentChsAndOverflow) {
  const auto a = Analyze({.type = 0x07, .start = 63, .size = 40965687});
  const std::vector<std::string> expected = {"-- PartitionNr 1: NTFS or HPFS --",
                                             "LBA Num Sectors   = 40965687  ( 02711637h )",
                                             "-> LBA end sector = 40965749  ( 02711675h )",
                                             "",
                                             "-----------------------------",
                                             "End sector of partition (invalid if CHS overflow) :",
                                             "Heads (if 63, 255) = 254\t( FEh )",
                                             "Sect (if 63 Sect)  = 63\t( 3Fh )",
                                             "Cyl (if 255 heads) = 2549\t( 09F5h )",
                                             "> too large, CHS would OVERFLOW  => LBA partition"};
  EXPECT_EQ(a->result1.Lines(), expected);
  EXPECT_EQ(a->result2.Line(0), "-- NTFS or OS/2 HPFS or QNX or Advanced Unix --");
  EXPECT_EQ(a->result2.Line(1), "-- NTFS Partition -- - ---------");
  EXPECT_EQ(a->result2.Count(), 20);
}

// With a count of 0 there is no last sector, so the output stops before the end sector and CHS
// lines.
TEST(PartitionAnalysis, EmptyCountGivesTwoLinesAndTheShortName) {
  const auto a = Analyze({.type = 0x00, .start = 5000, .size = 0});
  EXPECT_EQ(a->result1.Lines(), (std::vector<std::string>{"-- PartitionNr 1: Empty Partition --",
                                                          "LBA Num Sectors   = 0  ( 00000000h )"}));
  EXPECT_EQ(a->result2.Lines(), std::vector<std::string>{"-- Empty Partition (0) --"});
}

TEST(PartitionAnalysis, OverflowLineStartsAtTheFirstCountCHSCannotAddress) {
  // 1024 * 255 * 63 is 16450560. A count one below it gives nine lines, and the count itself adds
  // the overflow line as the tenth.
  EXPECT_EQ(Analyze({.type = 0x83, .start = 0, .size = 16450559})->result1.Count(), 9);
  EXPECT_EQ(Analyze({.type = 0x83, .start = 0, .size = 16450560})->result1.Count(), 10);
}

TEST(PartitionAnalysis, EndSectorBeyond32BitsIsShownInFull) {
  // The largest start and count: FFFFFFFFh + FFFFFFFFh - 1 needs 33 bits, so a 32-bit sum would
  // lose the leading 1.
  const auto a = Analyze({.type = 0x83, .start = 0xFFFFFFFF, .size = 0xFFFFFFFF});
  EXPECT_EQ(a->result1.Line(2), "-> LBA end sector = 8589934589  ( 1FFFFFFFDh )");
  // The CHS lines use the low 32 bits: FFFFFFFDh.
  EXPECT_EQ(a->result1.Line(8), "Cyl (if 255 heads) = 267349\t( 41455h )");
}

TEST(PartitionAnalysis, TypeCodeChoosesTheOutput) {
  SectorBuffer fat16_record{};
  test::PutText(fat16_record, 54, "FAT16   ");
  struct Case {
    uint8_t type;
    std::vector<std::string> first_lines;
    int count;
    // Cases that name no boot record get an all-zero one, so there the type code alone decides the
    // layout.
    SectorBuffer boot{};
  } cases[] = {
      {0x01, {"-- DOS 12-Bit FAT --", "-- DOS 12-Bit FAT --"}, 2},
      {0x04, {"-- DOS 16-bit FAT (up to 32M) --", "-- DOS 16-bit FAT (up to 32M) --"}, 2},
      {0x05, {"-- DOS 3.1 Extended Partition --", "-- Unknown Parition Type --"}, 2},
      {0x06, {"-- FAT16 --", "-- FAT Partition --- - FAT16"}, 23},
      {0x08,
       {"-- OS/2 (v1.0-1.3 only) or AIX boot or Commodore DOS or DELL --",
        "-- OS/2 (v1.0-1.3 only) or AIX boot or Commodore DOS or DELL or other ... --"},
       2},
      {0x0B, {"-- Windows95 with 32-bit FAT --", "-- FAT Partition --- - FAT32"}, 30},
      {0x0E,
       {"-- FAT16 VFAT logical-block-addressable VFAT (same as 06h but using LBA) --",
        "-- FAT Partition --- - FAT16 (LBA)"},
       30},
      // Under 0Eh a record that names itself FAT16 is read with the FAT16 layout.
      {0x0E,
       {"-- FAT16 VFAT logical-block-addressable VFAT (same as 06h but using LBA) --",
        "-- FAT Partition --- - FAT16 (LBA)"},
       23,
       fat16_record},
      {0x85, {"-- Linux extended --", "-- Linux extended --"}, 2},
  };
  for (const auto& c : cases) {
    const auto a = Analyze({.type = c.type, .start = 2048, .size = 4096}, c.boot);
    // Fatal, so that the two lines read next are known to exist. The cast to int makes the code
    // print as a number and not as a character.
    ASSERT_EQ(a->result2.Count(), c.count) << int(c.type);
    EXPECT_EQ(a->result2.Line(0), c.first_lines[0]) << int(c.type);
    EXPECT_EQ(a->result2.Line(1), c.first_lines[1]) << int(c.type);
  }
}

}  // namespace
}  // namespace bootlens
