// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cerrno>

#include "partitions/extended_chain.h"
#include "test_disk_image.h"
#include "test_support.h"
#include "text/memory_pane.h"

namespace bootlens {
namespace {

using test::EntrySpec;

// Walks chains of extended boot records laid out on scripted disks and checks the printed tables,
// the error messages and the reads made. A test writes its records at absolute sectors with links
// counted from the start of the extended partition, and WalkChain runs the walk and gathers its
// traces here. The reads are byte offsets in the order they were made, which shows where the walk
// went and that no record was fetched twice. The tests cover the ways a walk ends: no further
// link, a link outside the partition, a loop, the table limit and a failed read.
struct Walk {
  std::vector<std::string> lines;
  std::vector<std::string> messages;
  std::vector<uint64_t> reads;
};

Walk WalkChain(const std::shared_ptr<ScriptedDriveSource>& drive, uint32_t start, uint32_t size) {
  // The partition table exists only in this buffer and is not written to the disk. The walk gets
  // its first entry directly, so the recorded reads hold chain records and no sector 0.
  SectorBuffer mbr{};
  test::PutEntry(mbr, 1, {.type = 0x0F, .start = start, .size = size});
  MemoryPane pane;
  Walk walk;
  ShowExtendedPartitionChain(pane, test::ContextOf(drive), GetPartitionEntries(mbr)[0],
                             [&](const std::string& m) { walk.messages.push_back(m); });
  walk.lines = pane.Lines();
  walk.reads = drive->ReadOffsets();
  return walk;
}

// Links count from the extended partition at 1000, not from the record that holds them. The second
// record, at 2100, links to 2500, which is sector 3500; counted from its own position it would be
// 4600.
TEST(ExtendedChain, LinksAreRelativeToTheExtendedPartition) {
  test::DiskBytes chain(7000);
  chain.PutEbr(1000, {.type = 0x07, .start = 63, .size = 900},
               {.type = 5, .start = 1100, .size = 2000});
  chain.PutEbr(2100, {.type = 0x83, .start = 63, .size = 900},
               {.type = 5, .start = 2500, .size = 500});
  chain.PutEbr(3500, {.type = 0x82, .start = 63, .size = 400}, {});
  const Walk walk = WalkChain(test::ScriptedDrive(chain), 1000, 5000);
  EXPECT_EQ(test::LinesStartingWith(walk.lines, "LBA Start (abs.)"),
            (std::vector<std::string>{"LBA Start (abs.)     = 1000\t( 3E8h )",
                                      "LBA Start (abs.)     = 2100\t( 834h )",
                                      "LBA Start (abs.)     = 3500\t( DACh )"}));
  EXPECT_EQ(walk.lines.front(), "-- Extended (LBA) --");
  EXPECT_EQ(walk.lines[2], "-- This is a  container partition --");
  EXPECT_EQ(walk.lines[3], "dLbaStart MBR (abs.) = 1000\t( 03E8h )");
  EXPECT_EQ(walk.lines[4], "dLbaSize             = 5000\t( 1388h )");
  EXPECT_EQ(walk.lines.back(), "-- PartitionTable  END --");
  EXPECT_EQ(test::LinesStartingWith(walk.lines, "PartitionType        = NTFS"),
            std::vector<std::string>{"PartitionType        = NTFS or HPFS ( 7=07h )"});
  // Two link entries for three tables, as the last record has an empty second entry and ends the
  // chain.
  EXPECT_EQ(test::LinesStartingWith(walk.lines, "PartitionType        = 5\t"),
            (std::vector<std::string>{"PartitionType        = 5\t( 05h )",
                                      "PartitionType        = 5\t( 05h )"}));
  EXPECT_TRUE(walk.messages.empty());
}

TEST(ExtendedChain, EndsAtTheEndOfTheExtendedPartition) {
  struct Case {
    uint32_t link_start;
    // The partition covers 1000 to 5999. A link of 5000 leads to 6000, the first sector outside,
    // so one table is printed; 4999 leads to 5999, where an empty record is still shown as the
    // second.
    size_t tables;
  } cases[] = {{5000, 1}, {4999, 2}};  // X = 6000 is outside, 5999 still inside
  for (const auto& c : cases) {
    test::DiskBytes chain(7000);
    chain.PutEbr(1000, {.type = 0x83, .start = 63, .size = 10},
                 {.type = 5, .start = c.link_start, .size = 1});
    const Walk walk = WalkChain(test::ScriptedDrive(chain), 1000, 5000);
    // The prefix also matches the closing END line, hence one more than the number of tables.
    EXPECT_EQ(test::LinesStartingWith(walk.lines, "-- PartitionTable ").size(), c.tables + 1)
        << c.link_start;
  }
}

// The maximums are head 254, sector 63 and cylinder 1023. In sect_cyl the low byte holds the
// sector in bits 0 to 5 and the cylinder's top two bits above it, and the high byte holds the rest
// of the cylinder. So 0xFF3F is sector 63, cylinder 255: with head 254 one value is below its
// maximum, and the lines appear. With two below they do not.
TEST(ExtendedChain, ChsLinesOnlyForAnOddNumberOfValuesBelowTheirMaximum) {
  struct Case {
    uint8_t head;
    uint16_t sect_cyl;
    bool shown;
  } cases[] = {
      {254, 0xFFFF, false},  // the LBA-only marker: none below
      {1, 0x0001, true},     // all three below
      {254, 0x0001, false},  // two below
      {254, 0xFF3F, true},   // sector 63, cylinder 255: only the cylinder below
  };
  for (const auto& c : cases) {
    test::DiskBytes chain(3000);
    chain.PutEbr(
        1000, {.type = 0x83, .start = 63, .size = 10, .head = c.head, .sect_cyl = c.sect_cyl}, {});
    const Walk walk = WalkChain(test::ScriptedDrive(chain), 1000, 1000);
    EXPECT_EQ(test::LinesStartingWith(walk.lines, "  bHead").size(), c.shown ? 1u : 0u)
        << int(c.head);
  }
  test::DiskBytes chain(3000);
  chain.PutEbr(1000, {.type = 0x83, .start = 63, .size = 10, .head = 1, .sect_cyl = 0x0001}, {});
  // Cylinder 0, head 1, sector 1 is one full track of 63 sectors past the start, so the address is
  // 63 whatever the number of heads.
  EXPECT_EQ(test::LinesStartingWith(WalkChain(test::ScriptedDrive(chain), 1000, 1000).lines,
                                    "  dLBA from CHS"),
            std::vector<std::string>{"  dLBA from CHS **** = 63\t( 3Fh )"});
}

TEST(ExtendedChain, AllZeroRecordIsWalkedPast) {
  test::DiskBytes chain(3000);  // sector 1000 is all zeros
  const Walk walk = WalkChain(test::ScriptedDrive(chain), 1000, 1000);
  EXPECT_EQ(walk.lines.back(), "-- PartitionTable  END --");
  // Sectors in CHS count from 1, so the usual "sector - 1" would go below zero for this empty
  // entry; the line must show 0. It is printed at all because the three zero values are below
  // their maximums.
  EXPECT_EQ(test::LinesStartingWith(walk.lines, "  dLBA from CHS"),
            std::vector<std::string>{"  dLBA from CHS **** = 0\t( 00h )"});
}

TEST(ExtendedChain, HostileChainsEndAndReadEachRecordOnce) {
  {  // a link with start 0 leads back to the first record
    test::DiskBytes chain(3000);
    chain.PutEbr(1000, {.type = 0x83, .start = 63, .size = 10},
                 {.type = 5, .start = 0, .size = 10});
    const Walk walk = WalkChain(test::ScriptedDrive(chain), 1000, 1000);
    // One read proves that the loop is noticed before the record is fetched again.
    EXPECT_EQ(walk.reads, std::vector<uint64_t>{1000 * 512});
    EXPECT_EQ(
        test::LinesStartingWith(walk.lines, "-- Chain walk stopped"),
        std::vector<std::string>{
            "-- Chain walk stopped: the link leads back to the partition table at LBA 1000 --"});
  }
  {  // two records linking to each other
    test::DiskBytes chain(3000);
    chain.PutEbr(1000, {.type = 0x83, .start = 1, .size = 10},
                 {.type = 5, .start = 500, .size = 10});
    // Link 0 from sector 1500 leads to 1000, so the loop closes after two records and not on the
    // record itself.
    chain.PutEbr(1500, {.type = 0x83, .start = 1, .size = 10}, {.type = 5, .start = 0, .size = 10});
    const Walk walk = WalkChain(test::ScriptedDrive(chain), 1000, 1000);
    EXPECT_EQ(walk.reads, (std::vector<uint64_t>{1000 * 512, 1500 * 512}));
    EXPECT_EQ(walk.lines.back(), "-- PartitionTable  END --");
  }
  {  // a chain longer than any real table stops at the bound
    const uint64_t records = kMaxChainTables + 50;
    test::DiskBytes chain(records + 10);
    for (uint64_t i = 0; i < records; ++i) {
      // Record i sits at sector 1 + i and links to i + 1, counted from the partition start at 1,
      // which is sector 2 + i, the next record. No sector repeats, so loop detection cannot end
      // this walk. The disk and the partition are both larger than the chain, which leaves the
      // table limit as what stops it.
      chain.PutEbr(1 + i, {.type = 0x83, .start = 1, .size = 1},
                   {.type = 5, .start = static_cast<uint32_t>(i + 1), .size = 1});
    }
    const Walk walk = WalkChain(test::ScriptedDrive(chain), 1, static_cast<uint32_t>(records + 5));
    EXPECT_EQ(walk.reads.size(), static_cast<size_t>(kMaxChainTables));
    EXPECT_EQ(test::LinesStartingWith(walk.lines, "-- Chain walk stopped: more than").size(), 1u);
  }
}

TEST(ExtendedChain, FailedReadIsReportedOnceAndEndsTheWalk) {
  test::DiskBytes chain(3000);
  chain.PutEbr(1000, {.type = 0x83, .start = 1, .size = 10}, {.type = 5, .start = 500, .size = 10});
  auto drive = test::ScriptedDrive(chain);
  // The script takes a byte offset: 1500 is the target of the first record's link, 1000 + 500.
  drive->FailReadAt(1500 * 512, EIO);
  const Walk walk = WalkChain(drive, 1000, 1000);
  EXPECT_EQ(walk.messages,
            std::vector<std::string>{"Error while reading Sector !\r\rBytes read = 0"});
  // The failed attempt is counted too, so two reads mean that it was not retried.
  EXPECT_EQ(walk.reads.size(), 2u);
  EXPECT_EQ(walk.lines.back(), "-- PartitionTable  END --");

  // A link far beyond the end of a small disk is read once and fails the same way.
  test::DiskBytes small(1100);
  // The target is 1000 + 0xFFFFFF00 = 4294968040, which needs more than 32 bits. Wrapped to 32
  // bits it would be sector 744, which exists on this disk and reads without error, so the single
  // message below also proves that the sum is made in a wider type. The partition size of
  // 0xFFFFFFFF keeps the target inside the partition, leaving the disk's end to refuse it.
  small.PutEbr(1000, {.type = 0x83, .start = 1, .size = 10},
               {.type = 5, .start = 0xFFFFFF00, .size = 10});
  const Walk far = WalkChain(test::ScriptedDrive(small), 1000, 0xFFFFFFFF);
  EXPECT_EQ(far.messages.size(), 1u);
  EXPECT_EQ(far.reads.size(), 2u);
}

}  // namespace
}  // namespace bootlens
