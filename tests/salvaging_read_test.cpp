// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "diskio/disk_context.h"
#include "diskio/scripted_drive_source.h"
#include "diskio/unreadable_sectors.h"
#include "test_disk_image.h"

namespace bootlens {
namespace {

// A disk of 64 numbered sectors: sector n holds the byte n + 1 throughout.
std::shared_ptr<ScriptedDriveSource> NumberedSource() {
  // Each call builds a new source, so faults scripted and reads counted in one test don't reach
  // another.
  return std::make_shared<ScriptedDriveSource>(test::NumberedDisk(64).bytes());
}

TEST(UnreadableSectors, JoinsNeighboursOfOneErrorAndAnswersByRange) {
  UnreadableSectors ledger;
  // Added out of order on purpose: 12 starts apart from 10, and 11 then closes the gap between
  // them.
  for (uint64_t lba : {10, 12, 11, 13})
    ledger.Add(lba, EIO);
  ledger.Add(14, ENODATA);  // another reason: a run of its own
  ledger.Add(11, EIO);      // known already: not counted twice
  ledger.Add(30, EIO);

  ASSERT_EQ(ledger.Ranges().size(), 3u);
  EXPECT_EQ(ledger.Ranges()[0].first, 10u);
  EXPECT_EQ(ledger.Ranges()[0].last, 13u);
  // Four sectors from 10 to 13, plus 14 and 30; the repeated 11 adds nothing.
  EXPECT_EQ(ledger.SectorCount(), 6u);
  EXPECT_EQ(ledger.ErrorAt(12), EIO);
  EXPECT_EQ(ledger.ErrorAt(14), ENODATA);
  EXPECT_FALSE(ledger.ErrorAt(9));
  EXPECT_FALSE(ledger.ErrorAt(15));

  // The second argument is a count, not a last sector, and runs are cut to the range: 10-13 comes
  // back as 12-13.
  const auto clipped = ledger.RangesIn(12, 3);  // sectors 12 to 14
  ASSERT_EQ(clipped.size(), 2u);
  EXPECT_EQ(clipped[0].first, 12u);
  EXPECT_EQ(clipped[0].last, 13u);
  EXPECT_EQ(clipped[1].first, 14u);
  // Sectors 15 to 29, ending just short of the bad sector 30, so an end taken one too far would
  // show up here.
  EXPECT_TRUE(ledger.RangesIn(15, 15).empty());
  EXPECT_TRUE(ledger.RangesIn(0, 0).empty());
}

TEST(UnreadableSectors, AddingBetweenTwoRunsJoinsThem) {
  UnreadableSectors ledger;
  ledger.Add(5, EIO);
  ledger.Add(7, EIO);
  // Sector 6 touches a run on both sides; extending only one of them would leave two adjacent
  // runs.
  ledger.Add(6, EIO);
  ASSERT_EQ(ledger.Ranges().size(), 1u);
  EXPECT_EQ(ledger.Ranges()[0].first, 5u);
  EXPECT_EQ(ledger.Ranges()[0].last, 7u);
}

// The bad sectors of the medium and those the context keeps can differ, as a bad sector outside
// the request isn't recorded. bytes_read counts only the good bytes ahead of the first bad sector:
// with 2 and 6 bad it is 2 * 512, although later good sectors are delivered too.
struct SalvageCase {
  const char* name;
  std::vector<uint64_t> bad_sectors;  // bad spots of the medium
  uint64_t lba;
  size_t sectors;
  int error;
  uint32_t bytes_read;
  std::vector<uint64_t> unreadable;  // what the context keeps afterwards
};

TEST(SalvagingRead, OneBadSectorCostsOnlyItself) {
  const SalvageCase cases[] = {
      {"no bad sector", {}, 0, 8, 0, 8 * 512, {}},
      {"a bad sector in the middle", {5}, 0, 8, EIO, 5 * 512, {5}},
      {"a bad first sector", {0}, 0, 8, EIO, 0, {0}},
      {"two bad sectors", {2, 6}, 0, 8, EIO, 2 * 512, {2, 6}},
      // The cache fills 4 KiB pages: sector 1 fails a buffered read of sector 0.
      {"a bad neighbour in the same page", {1}, 0, 1, 0, 512, {}},
      {"the bad sector itself, alone", {1}, 1, 1, EIO, 0, {1}},
  };
  for (const SalvageCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto source = NumberedSource();
    for (uint64_t lba : c.bad_sectors)
      source->FailMedium(lba * 512 + 100, EIO);
    const DiskContext disk = MakeDiskContext(source);
    // The filler is neither zero nor any expected sector value here, so a sector the read left
    // untouched fails the check below.
    std::vector<uint8_t> buffer(c.sectors * 512, 0xEE);
    const RawReadResult read = disk.ReadSectors(c.lba, buffer);
    EXPECT_EQ(read.error_number, c.error);
    EXPECT_EQ(read.bytes_read, c.bytes_read);
    for (size_t i = 0; i < c.sectors; ++i) {
      const uint64_t lba = c.lba + i;
      const bool bad =
          std::find(c.unreadable.begin(), c.unreadable.end(), lba) != c.unreadable.end();
      // Good sectors arrive, also those after a bad one; a bad one is never left as data.
      EXPECT_EQ(buffer[i * 512 + 300], bad ? 0 : static_cast<uint8_t>(lba + 1)) << "sector " << lba;
    }
    // Runs are spread out into single sectors, so the comparison doesn't depend on how neighbours
    // were joined.
    std::vector<uint64_t> kept;
    for (const UnreadableRange& run : disk.unreadable->Ranges())
      for (uint64_t lba = run.first; lba <= run.last; ++lba)
        kept.push_back(lba);
    EXPECT_EQ(kept, c.unreadable);
  }
}

TEST(SalvagingRead, ASectorThatFailedOnceIsNotReadAgain) {
  auto source = NumberedSource();
  source->FailMedium(3 * 512, EIO);
  const DiskContext disk = MakeDiskContext(source);
  std::vector<uint8_t> buffer(8 * 512);
  ASSERT_EQ(disk.ReadSectors(0, buffer).error_number, EIO);
  // Cached and uncached reads are counted apart. Only growth after this point matters, so the test
  // doesn't fix how many reads the first salvage takes.
  const size_t uncached_after_first = source->UncachedReadOffsets().size();
  const size_t cached_after_first = source->ReadCount();

  // The same range again: only the good sectors are read, each once, past the cache.
  EXPECT_EQ(disk.ReadSectors(0, buffer).error_number, EIO);
  EXPECT_EQ(source->ReadCount(), cached_after_first);
  // Seven of the eight sectors are good; sector 3 is answered from what the context remembers.
  EXPECT_EQ(source->UncachedReadOffsets().size(), uncached_after_first + 7);
  SectorBuffer alone{};
  // Asked for alone, the known bad sector causes no read of either kind, yet still reports its
  // error.
  EXPECT_EQ(disk.ReadSectors(3, alone).error_number, EIO);
  EXPECT_EQ(source->UncachedReadOffsets().size(), uncached_after_first + 7);
  EXPECT_EQ(source->ReadCount(), cached_after_first);
}

TEST(SalvagingRead, ADiskThatVanishesEndsEveryLaterRead) {
  auto source = NumberedSource();
  const DiskContext disk = MakeDiskContext(source);
  SectorBuffer sector{};
  // The disk has to answer once before it can count as vanished.
  ASSERT_EQ(disk.ReadSectors(0, sector).error_number, 0);
  // Passing the present read count makes the source fail from its next read on.
  source->VanishAfter(source->ReadCount(), EIO);
  std::vector<uint8_t> buffer(16 * 512);
  const RawReadResult read = disk.ReadSectors(8, buffer);
  EXPECT_EQ(read.error_number, EIO);
  EXPECT_EQ(disk.unreadable->GoneError(), EIO);
  // The place recorded is the first sector of the read that failed.
  EXPECT_EQ(disk.unreadable->GoneAt(), 8u);
  // Not a bad sector: the disk went away, and no sector is blamed for it.
  EXPECT_EQ(disk.unreadable->SectorCount(), 0u);
  // Both counters are summed, so a later attempt by either path would be noticed. Sector 1 never
  // failed itself, but must still be refused without touching the source.
  const size_t reads = source->ReadCount() + source->UncachedReadOffsets().size();
  EXPECT_EQ(disk.ReadSectors(1, sector).error_number, EIO);
  EXPECT_EQ(source->ReadCount() + source->UncachedReadOffsets().size(), reads);
}

// These errors mean the device itself is gone, so going through the sectors one by one would be
// pointless. Unlike EIO, which may be one bad spot, they are taken as final on the first failure.
TEST(SalvagingRead, GoneErrorsAndFailedOpensAreNotRetried) {
  struct Case {
    const char* name;
    int error;
    bool open;
  };
  for (const Case& c : {Case{"ENODEV", ENODEV, false}, Case{"ENXIO", ENXIO, false},
                        Case{"open fails", ENOENT, true}}) {
    SCOPED_TRACE(c.name);
    auto source = NumberedSource();
    const DiskContext disk = MakeDiskContext(source);
    SectorBuffer sector{};
    // This success matters most for the failed open: without an earlier good read it would not
    // count as a vanished disk.
    ASSERT_EQ(disk.ReadSectors(0, sector).error_number, 0);
    if (c.open)
      source->FailOpen(c.error);
    else
      source->FailReadAt(512, c.error);
    std::vector<uint8_t> buffer(4 * 512);
    const RawReadResult read = disk.ReadSectors(1, buffer);
    EXPECT_EQ(read.error_number, c.error);
    EXPECT_EQ(read.open_failed, c.open);
    // Salvaging reads past the cache, so an empty list shows that it was not started.
    EXPECT_TRUE(source->UncachedReadOffsets().empty());
    EXPECT_EQ(disk.unreadable->GoneError(), c.error);
  }
}

TEST(SalvagingRead, AFailedOpenBeforeAnyReadIsNoVanishedDisk) {
  auto source = NumberedSource();
  source->FailOpen(EACCES);
  const DiskContext disk = MakeDiskContext(source);
  SectorBuffer sector{};
  const RawReadResult read = disk.ReadSectors(0, sector);
  EXPECT_EQ(read.error_number, EACCES);
  EXPECT_TRUE(read.open_failed);
  // The caller still gets the open error, but the disk isn't marked as gone, as nothing had shown
  // it to be there.
  EXPECT_EQ(disk.unreadable->GoneError(), 0);
}

TEST(SalvagingRead, BytesOffASectorBoundaryComeFromTheSectorsHoldingThem) {
  auto source = NumberedSource();
  source->FailMedium(8 * 512 + 100, EIO);
  const DiskContext disk = MakeDiskContext(source);
  std::vector<uint8_t> bytes(600);  // the last 112 bytes of sector 7, then 488 of sector 8
  // The request starts 400 bytes into sector 7, and 512 - 400 leaves 112 bytes before sector 8
  // begins.
  const RawReadResult read = disk.ReadBytes(7 * 512 + 400, bytes);
  EXPECT_EQ(read.error_number, EIO);
  EXPECT_EQ(read.bytes_read, 112u);
  EXPECT_EQ(bytes[0], 8);
  EXPECT_EQ(bytes[111], 8);
  // The bad spot lies 100 bytes into sector 8, yet the bytes before it are zero too: a bad sector
  // is lost whole, even when only part of it was asked for.
  EXPECT_EQ(bytes[112], 0);
  EXPECT_EQ(disk.unreadable->ErrorAt(8), EIO);

  std::vector<uint8_t> good(600);
  EXPECT_EQ(disk.ReadBytes(2 * 512 + 400, good).error_number, 0);
  EXPECT_EQ(good[0], 3);
  // The same split across sectors 2 and 3, which hold 3 and 4, so the last of the 600 bytes is 4.
  EXPECT_EQ(good[599], 4);
}

}  // namespace
}  // namespace bootlens
