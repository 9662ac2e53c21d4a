// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cerrno>
#include <tuple>

#include "layout/raw_drive_layout.h"
#include "layout/show_drive_layout.h"
#include "test_disk_image.h"
#include "test_support.h"
#include "text/memory_pane.h"

namespace bootlens {
namespace {

using test::EntrySpec;

// The fields of one layout entry that the pane shows, offsets and lengths in sectors.
struct Shown {
  // Counted from the start of the disk, for logical partitions too.
  int64_t start;
  int64_t length;
  // Counted from a different base for each kind of entry: the disk start for a primary one, the
  // entry's own boot record for a logical one, the start of the extended partition for a link.
  uint32_t hidden;
  // Runs on from 1 through primary and logical partitions; empty, extended and link entries have
  // 0.
  uint32_t number;
  uint8_t type;
  // 0 or 1, not the flag byte as it stands on the disk.
  uint8_t boot;
  uint8_t recognized;
  bool operator==(const Shown&) const = default;
};

// GoogleTest prints values with this when a comparison fails. The int{} casts make the one-byte
// fields come out as numbers, not as characters.
std::ostream& operator<<(std::ostream& out, const Shown& s) {
  return out << "{start " << s.start << ", length " << s.length << ", hidden " << s.hidden
             << ", number " << s.number << ", type " << int{s.type} << ", boot " << int{s.boot}
             << ", recognized " << int{s.recognized} << "}";
}

// Byte offsets are divided down to sectors, so an offset that is not a multiple of 512 would lose
// its remainder here unnoticed.
Shown ShownOf(const TPartitionInformation& e) {
  return {e.StartingOffset / 512, e.PartitionLength / 512, e.HiddenSectors,      e.PartitionNumber,
          e.PartitionType,        e.BootIndicator,         e.RecognizedPartition};
}

constexpr Shown kZero{0, 0, 0, 0, 0, 0, 0};

// Takes the drive by shared pointer so that a test can script a failure beforehand or count the
// reads afterwards. The first sector is handed over separately, not read from the drive.
TDriveLayoutInformation BuildFrom(const std::shared_ptr<ScriptedDriveSource>& drive,
                                  const SectorBuffer& mbr) {
  return BuildDriveLayoutFromSectors(test::ContextOf(drive), mbr);
}

TDriveLayoutInformation BuildFrom(const test::DiskBytes& disk) {
  return BuildFrom(test::ScriptedDrive(disk), disk.Sector(0));
}

TEST(RawDriveLayout, TwoPrimaryPartitionsAndTwoEmptyEntries) {
  test::DiskBytes d(8192);
  d.PutMbr({{.type = 0x07, .start = 2048, .size = 204800},
            {.type = 0x0C, .start = 206848, .size = 4096}});
  const TDriveLayoutInformation layout = BuildFrom(d);
  // The count is of table slots, not of partitions: two used and two empty entries make 4.
  ASSERT_EQ(layout.PartitionCount, 4u);
  EXPECT_EQ(ShownOf(layout.PartitionEntry[0]), (Shown{2048, 204800, 2048, 1, 0x07, 0, 1}));
  EXPECT_EQ(ShownOf(layout.PartitionEntry[1]), (Shown{206848, 4096, 206848, 2, 0x0C, 0, 1}));
  EXPECT_EQ(ShownOf(layout.PartitionEntry[2]), kZero);
  EXPECT_EQ(ShownOf(layout.PartitionEntry[3]), kZero);
}

TEST(RawDriveLayout, ExtendedPartitionWithTwoLogicalPartitions) {
  test::DiskBytes d(8192);
  d.PutMbr({{.boot_flag = 0x80, .type = 0x07, .start = 63, .size = 2000},
            {.type = 0x0F, .start = 2063, .size = 6000}});
  // The two starts have different bases. The logical partition lies at 2063 + 63 = 2126, from its
  // own record; the link leads to 2063 + 2000 = 4063, from the extended partition, where the next
  // record is put.
  d.PutEbr(2063, {.type = 0x07, .start = 63, .size = 1000},
           {.type = 0x05, .start = 2000, .size = 1500});
  d.PutEbr(4063, {.type = 0x0B, .start = 63, .size = 800}, {});
  const TDriveLayoutInformation layout = BuildFrom(d);

  // The MBR and each of the two boot records add four slots: 3 * 4 = 12.
  ASSERT_EQ(layout.PartitionCount, 12u);
  const Shown expected[12] = {
      {63, 2000, 63, 1, 0x07, 1, 1},
      {2063, 6000, 2063, 0, 0x0F, 0, 0},  // the extended entry: not recognised
      kZero,
      kZero,
      {2063 + 63, 1000, 63, 2, 0x07, 0, 1},      // first logical partition
      {2063 + 2000, 1500, 2000, 0, 0x05, 0, 0},  // link, from the extended start
      kZero,
      kZero,
      {4063 + 63, 800, 63, 3, 0x0B, 0, 1},  // second logical partition
      kZero,
      kZero,
      kZero};
  for (size_t i = 0; i < 12; ++i)
    EXPECT_EQ(ShownOf(layout.PartitionEntry[i]), expected[i]) << "entry " << i + 1;
}

TEST(RawDriveLayout, Type85hIsAnOrdinaryPartitionWhoseChainIsNotWalked) {
  test::DiskBytes d(8192);
  d.PutMbr({{.type = 0x85, .start = 4096, .size = 40960}});
  // A valid record stands where a chain would begin, so the 4 slots and 0 reads below show that it
  // was not looked for, not that it could not be read.
  d.PutEbr(4096, {.type = 0x83, .start = 63, .size = 1000}, {});
  const auto drive = test::ScriptedDrive(d);
  const TDriveLayoutInformation layout = BuildFrom(drive, d.Sector(0));
  EXPECT_EQ(layout.PartitionCount, 4u);
  EXPECT_EQ(ShownOf(layout.PartitionEntry[0]), (Shown{4096, 40960, 4096, 1, 0x85, 0, 1}));
  EXPECT_EQ(drive->ReadCount(), 0u);
}

TEST(RawDriveLayout, BootIndicatorAndSignature) {
  test::DiskBytes d(8192);
  // 80h and FFh have the high bit set and give 1; 7Fh gives 0 although it is not zero.
  d.PutMbr({{.boot_flag = 0x80, .type = 0x07, .start = 1, .size = 1},
            {.boot_flag = 0xFF, .type = 0x07, .start = 2, .size = 1},
            {.boot_flag = 0x7F, .type = 0x07, .start = 3, .size = 1}},
           0x12345678);
  const TDriveLayoutInformation layout = BuildFrom(d);
  EXPECT_EQ(layout.PartitionEntry[0].BootIndicator, 1);
  EXPECT_EQ(layout.PartitionEntry[1].BootIndicator, 1);
  EXPECT_EQ(layout.PartitionEntry[2].BootIndicator, 0);
  // The same value as 12345678h above, in decimal.
  EXPECT_EQ(layout.Signature, 305419896u);
}

TEST(RawDriveLayout, UnreadableBootRecordEndsTheChainWithWhatWasCollected) {
  test::DiskBytes d(2000);
  d.PutMbr({{.type = 0x0F, .start = 100, .size = 5000}});
  // Links count from the extended start at 100: this one leads to 100 + 200 = 300, the next
  // record's to 100 + 4000 = 4100.
  d.PutEbr(100, {.type = 0x83, .start = 1, .size = 50}, {.type = 0x05, .start = 200, .size = 50});
  d.PutEbr(300, {.type = 0x83, .start = 1, .size = 40}, {.type = 0x05, .start = 4000, .size = 50});
  // The third record lies past the end of the 2000-sector image.
  const auto past_end = test::ScriptedDrive(d);
  // The MBR and the two readable records give 3 * 4 slots; the record that could not be read adds
  // none.
  EXPECT_EQ(BuildFrom(past_end, d.Sector(0)).PartitionCount, 12u);

  auto failing = test::ScriptedDrive(d);
  // The failure is set by byte offset, here that of the second record, so only the MBR and the
  // first record remain: 2 * 4 = 8 slots.
  failing->FailReadAt(300 * 512, EIO);
  const TDriveLayoutInformation layout = BuildFrom(failing, d.Sector(0));
  EXPECT_EQ(layout.PartitionCount, 8u);
  // Sector 101 is the record at 100 plus 1. The partition is number 1 because the extended entry
  // before it takes no number.
  EXPECT_EQ(ShownOf(layout.PartitionEntry[4]), (Shown{101, 50, 1, 1, 0x83, 0, 1}));
}

TEST(RawDriveLayout, PrimaryEntriesComeFromTheCopyInMemoryEvenWithoutTheDrive) {
  test::DiskBytes d(8192);
  d.PutMbr(
      {{.type = 0x07, .start = 2048, .size = 4096}, {.type = 0x0F, .start = 8192, .size = 99}});
  // The empty context has no drive to read the chain of the 0Fh entry from. That must neither
  // throw nor lose the four primary slots.
  const TDriveLayoutInformation layout = BuildDriveLayoutFromSectors(DiskContext{}, d.Sector(0));
  EXPECT_EQ(layout.PartitionCount, 4u);
  EXPECT_EQ(ShownOf(layout.PartitionEntry[0]), (Shown{2048, 4096, 2048, 1, 0x07, 0, 1}));
}

// A chain of `records` boot records, each linking to the next; the last one ends it.
void PutChain(test::DiskBytes& d, uint32_t records) {
  d.PutMbr({{.type = 0x0F, .start = 1000, .size = 200000}});
  for (uint32_t k = 0; k < records; ++k) {
    // Record k lies at 1000 + k * 100, and its link gives the next place less the extended start:
    // for k = 0 the link is 100, which leads to 1100.
    const EntrySpec link = k + 1 < records
                               ? EntrySpec{.type = 0x05, .start = (k + 1) * 100, .size = 100}
                               : EntrySpec{};
    d.PutEbr(1000 + k * 100, {.type = 0x83, .start = 1, .size = 99}, link);
  }
}

TEST(RawDriveLayout, ChainIsBoundAt255Entries) {
  {
    test::DiskBytes d(8192);
    // With the MBR these are 63 tables of four slots, 252 in all, still within 255. The last
    // record begins at slot 62 * 4 = 248 and holds partition 62.
    PutChain(d, 62);
    const TDriveLayoutInformation layout = BuildFrom(d);
    EXPECT_EQ(layout.PartitionCount, 252u);
    EXPECT_EQ(layout.PartitionEntry[248].PartitionNumber, 62u);
  }
  {
    test::DiskBytes d(8192);
    // One record more needs 64 * 4 = 256 slots, one over the limit; the builder throws and does
    // not return a shortened layout.
    PutChain(d, 63);
    EXPECT_THROW(BuildFrom(d), DriveLayoutChainTooLong);
  }
  {
    // A record that links back to itself ends its chain; what was read is kept.
    test::DiskBytes d(8192);
    d.PutMbr({{.type = 0x05, .start = 1000, .size = 200}});
    // A link start of 0 counts from the extended start, so it leads back to sector 1000, the
    // record itself.
    d.PutEbr(1000, {.type = 0x83, .start = 1, .size = 99}, {.type = 0x05, .start = 0, .size = 200});
    const auto drive = test::ScriptedDrive(d);
    const TDriveLayoutInformation layout = BuildFrom(drive, d.Sector(0));
    EXPECT_EQ(layout.PartitionCount, 8u);
    EXPECT_EQ(layout.PartitionEntry[4].PartitionNumber, 1u);
    // The repeat is noticed before the record is read a second time.
    EXPECT_EQ(drive->ReadCount(), 1u);
  }
}

TEST(ShowDriveLayout, WritesCountSignatureAndEightLinesPerEntry) {
  TDriveLayoutInformation layout;
  layout.PartitionCount = 2;
  layout.Signature = 0x12345678;
  layout.PartitionEntry[0] = {.StartingOffset = 2048LL * 512,
                              .PartitionLength = 204800LL * 512,
                              .HiddenSectors = 2048,
                              .PartitionNumber = 1,
                              .PartitionType = 0x07,
                              .BootIndicator = 1,
                              .RecognizedPartition = 1};
  // The extra 511 bytes must vanish in the division to sectors, and the start needs more than
  // eight hex digits, so it also shows that the output is not cut to 32 bits. The fields left out
  // are expected as 0.
  layout.PartitionEntry[1] = {.StartingOffset = 0x1234567890LL * 512 + 511,
                              .PartitionLength = 0,
                              .HiddenSectors = 0xFFFFFFFF,
                              .PartitionType = 0xFF};
  MemoryPane pane;
  // This line is absent from the expected text, so the pane has to be cleared first.
  pane.Append("left over");
  EXPECT_EQ(ShowDriveLayout(pane, &layout), 0);
  // Two heading lines, then a blank line and seven fields for each entry: 2 + 2 * 8 = 18. Sector
  // values are hex with at least eight digits, the other fields decimal.
  const std::vector<std::string> expected = {"PartitionCount  = 2",
                                             "Signature       = 305419896",
                                             "",
                                             "StartingOffsetSect  = 00000800h",
                                             "PartitionLengthSect = 00032000h",
                                             "HiddenSectors       = 00000800h",
                                             "PartitionNumber     = 1",
                                             "PartitionType       = 7",
                                             "BootIndicator       = 1",
                                             "RecognizedPartition = 1",
                                             "",
                                             "StartingOffsetSect  = 1234567890h",
                                             "PartitionLengthSect = 00000000h",
                                             "HiddenSectors       = FFFFFFFFh",
                                             "PartitionNumber     = 0",
                                             "PartitionType       = 255",
                                             "BootIndicator       = 0",
                                             "RecognizedPartition = 0"};
  EXPECT_EQ(pane.Lines(), expected);
  EXPECT_TRUE(pane.IsVisible());
}

TEST(ShowDriveLayout, NoLayoutLeavesThePaneEmpty) {
  MemoryPane pane;
  pane.Append("from the last drive");
  // A null layout is reported with -1, but the old text goes all the same, so that one drive's
  // layout is not shown for another.
  EXPECT_EQ(ShowDriveLayout(pane, nullptr), -1);
  EXPECT_EQ(pane.Count(), 0);
}

}  // namespace
}  // namespace bootlens
