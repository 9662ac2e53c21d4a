// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "partitions/consistency_checks.h"
#include "test_disk_image.h"
#include "text/memory_pane.h"

namespace bootlens {
namespace {

// Feeds hand-made partition tables and boot sectors to the consistency checks and compares their
// return codes and report lines. Some tests go through the helper that runs the combined check and
// gathers its result, pane lines and callback messages in this struct. Others call a single check
// directly, which gives its own code and a report without the combined heading. In the direct
// calls 0 means no finding, -1 a bad signature or a file system mismatch, and -2 an overlap.
struct Checked {
  int32_t result;
  std::vector<std::string> lines;
  std::vector<std::string> messages;
};

// Runs the combined check on one MBR and four partition boot sectors, which are all zero unless
// the caller passes some. Zeroed boot sectors name no file system, so tests about other checks get
// no mismatch report from them.
Checked Check(const SectorBuffer& mbr, const std::array<SectorBuffer, 4>& boot = {}) {
  MemoryPane pane;
  Checked out{};
  // These are pointers into the caller's array, with index 0 belonging to partition 1; the array
  // must outlive the call that uses them.
  const BootRecordBuffers buffers = {&boot[0], &boot[1], &boot[2], &boot[3]};
  out.result = HDDcheckDependencies(mbr, GetPartitionEntries(mbr), buffers, pane,
                                    [&](const std::string& m) { out.messages.push_back(m); });
  out.lines = pane.Lines();
  return out;
}

// The heading is written even when nothing is found, so an empty pane is not the sign of a good
// disk; the result 0 is.
TEST(ConsistencyChecks, CleanEmptyDiskLeavesOnlyTheHeading) {
  SectorBuffer mbr{};
  test::PutSignature(mbr);
  const Checked c = Check(mbr);
  EXPECT_EQ(c.result, 0);
  EXPECT_EQ(c.lines, std::vector<std::string>{"----- HDDcheckDependencies - results : -----"});
}

// One wrong byte is enough to fail, whichever it is. The report starts with a blank line and shows
// both bytes in disk order, 510 before 511.
TEST(ConsistencyChecks, BootSignature) {
  struct Case {
    uint8_t b510, b511;
    const char* line;
  } cases[] = {{0x55, 0x00, "Invalid MBR Boot Signature :  55h 00h (should be $55 $AA)"},
               {0x00, 0xAA, "Invalid MBR Boot Signature :  00h AAh (should be $55 $AA)"},
               {0x00, 0x00, "Invalid MBR Boot Signature :  00h 00h (should be $55 $AA)"}};
  for (const auto& c : cases) {
    SectorBuffer mbr{};
    mbr[510] = c.b510;
    mbr[511] = c.b511;
    MemoryPane pane;
    EXPECT_EQ(CheckBootSignature(mbr, pane), -1);
    EXPECT_EQ(pane.Lines(), (std::vector<std::string>{"", c.line}));
  }
}

// The last sector is start + size - 1. In the first case partition 1 ends at 63 + 1000 - 1 = 1062,
// where partition 2 starts, so they share a sector; a start at 1063 is just clear. In the third
// and fourth cases partition 2 ends at 2000 and 2001, against a partition 1 that starts at 2000.
TEST(ConsistencyChecks, OverlapsCompareLastSectorsInclusively) {
  struct Case {
    test::EntrySpec first, second;
    bool overlap;
  } cases[] = {
      {{.type = 6, .start = 63, .size = 1000}, {.type = 6, .start = 1062, .size = 10}, true},
      {{.type = 6, .start = 63, .size = 1000}, {.type = 6, .start = 1063, .size = 10}, false},
      // Partition 2 ending on the first sector of partition 1 does not count; one later does.
      {{.type = 6, .start = 2000, .size = 1000}, {.type = 6, .start = 1000, .size = 1001}, false},
      {{.type = 6, .start = 2000, .size = 1000}, {.type = 6, .start = 1000, .size = 1002}, true},
      // A partition with start 0 never overlaps.
      {{.type = 6, .start = 0, .size = 5000}, {.type = 6, .start = 10, .size = 10}, false},
  };
  for (const auto& c : cases) {
    SectorBuffer mbr{};
    test::PutSignature(mbr);
    test::PutEntry(mbr, 1, c.first);
    test::PutEntry(mbr, 2, c.second);
    MemoryPane pane;
    EXPECT_EQ(CheckPartitionOverlaps(mbr, pane), c.overlap ? -2 : 0)
        << c.first.start << " " << c.second.start;
  }
}

// Start and end of all four partitions are listed before any pair is named. Partition 2 begins on
// the last sector of partition 1, 1062, and gets the two-line form. Partition 4, sectors 500 to
// 509, lies wholly inside partition 1 and gets the four-line form with both ends of each.
// Partition 3 touches nothing and appears only in the list.
TEST(ConsistencyChecks, OverlapReportsListEveryPartitionAndNameThePairs) {
  SectorBuffer mbr{};
  test::PutSignature(mbr);
  test::PutEntry(mbr, 1, {.type = 7, .start = 63, .size = 1000});
  test::PutEntry(mbr, 2, {.type = 7, .start = 1062, .size = 100});
  test::PutEntry(mbr, 3, {.type = 7, .start = 5000, .size = 100});
  test::PutEntry(mbr, 4, {.type = 7, .start = 500, .size = 10});
  const Checked c = Check(mbr);
  EXPECT_NE(c.result, 0);
  const std::vector<std::string> expected = {"----- HDDcheckDependencies - results : -----",
                                             "",
                                             "Partition 1 Start = 63",
                                             "            End   = 1062",
                                             "",
                                             "Partition 2 Start = 1062",
                                             "            End   = 1161",
                                             "",
                                             "Partition 3 Start = 5000",
                                             "            End   = 5099",
                                             "",
                                             "Partition 4 Start = 500",
                                             "            End   = 509",
                                             "",
                                             "overlapping partitions 1 + 2 :",
                                             "End   = 1062",
                                             "Start = 1062",
                                             "",
                                             "overlapping partitions 1 + 4 :",
                                             "P1 End   = 1062",
                                             "P4 Start = 500",
                                             "P4 End   = 509",
                                             "P1 Start = 63"};
  EXPECT_EQ(c.lines, expected);
}

// The name is looked for at byte 54 for FAT16, 3 for NTFS and 82 for FAT32, then held against the
// type in the partition table. Hidden types do not count as their plain forms: 17h with NTFS and
// 1Ch with FAT32 are both reported. The match is case-sensitive, so a lowercase fat16 under type
// 07h counts as no name and passes.
TEST(ConsistencyChecks, FileSystemNamedByBootRecordMustMatchTheType) {
  SectorBuffer fat16{}, ntfs{}, fat32{}, lowercase{};
  test::PutText(fat16, 54, "FAT16   ");
  test::PutText(ntfs, 3, "NTFS    ");
  test::PutText(fat32, 82, "FAT32   ");
  test::PutText(lowercase, 54, "fat16   ");
  struct Case {
    uint8_t type;
    const SectorBuffer* boot;
    std::vector<std::string> report;  // empty: passes
  } cases[] = {
      {0x06, &fat16, {}},
      {0x04, &fat16, {}},
      {0x0E, &fat16, {}},  // what parted writes for every FAT16 partition
      {0x0C,
       &fat16,
       {"", "WARNING: File System in MBR and PBR not equal !",
        "PBR Partition FS = Type 6 =  FAT16 (FATName)",
        "But MBR says Partition is 0C = FAT32 (LBA)"}},
      {0x06,
       &ntfs,
       {"", "WARNING: File System in MBR and PBR not equal !",
        "PBR Partition FS = Type 7 =  NTFS (OemName)", "But MBR says Partition is 06 = FAT16"}},
      {0x17,
       &ntfs,
       {"", "WARNING: File System in MBR and PBR not equal !",
        "PBR Partition FS = Type 7 =  NTFS (OemName)",
        "But MBR says Partition is 17 = Hidden HPFS or NTFS"}},
      {0x0C, &fat32, {}},
      {0x0B, &fat32, {}},
      {0x1C,
       &fat32,
       {"", "WARNING: File System in MBR and PBR not equal !",
        "PBR Partition FS = Type C =  FAT32 (FATName)",
        "But MBR says Partition is 1C = Hidden FAT32 (LBA)"}},
      {0x07, &lowercase, {}},
      {0x00, &ntfs, {}},  // empty entries are skipped
  };
  for (const auto& c : cases) {
    SectorBuffer mbr{};
    // Start and size stay 0 because a nonzero type is enough for an entry to be checked. The other
    // three entries have type 0 and are skipped.
    test::PutEntry(mbr, 1, {.type = c.type, .start = 0, .size = 0});
    std::array<SectorBuffer, 4> boot{};
    boot[0] = *c.boot;
    MemoryPane pane;
    const BootRecordBuffers buffers = {&boot[0], &boot[1], &boot[2], &boot[3]};
    const int32_t result = MBR_PBR_evaluatePartitionType(GetPartitionEntries(mbr), buffers, pane,
                                                         [](const std::string&) {});
    // The cast makes a failure print the type as a number; a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(result, c.report.empty() ? 0 : -1) << int(c.type);
    EXPECT_EQ(pane.Lines(), c.report) << int(c.type);
  }
}

}  // namespace
}  // namespace bootlens
