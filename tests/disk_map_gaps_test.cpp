// SPDX-License-Identifier: Apache-2.0
// Free space and partition alignment in the disk map: gaps of 1 MiB or more on the disk and
// inside extended partitions, partitions off the physical sectors or off 1 MiB, and GPT
// partitions inside the header's own sectors.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "diskio/drive_catalogue.h"
#include "diskmap/build_disk_map.h"
#include "diskmap/disk_map_json.h"
#include "diskmap/disk_map_lines.h"
#include "test_disk_image.h"
#include "test_support.h"

namespace bootlens {
namespace {

using test::EntrySpec;

// 2048 * 512 bytes are 1048576, one MiB. Starts and sizes in this file are multiples of it where a
// case is meant to be aligned.
constexpr uint32_t kMib = 2048;  // sectors of 512 bytes

DiskMap MapOf(const test::DiskBytes& disk, uint32_t physical = 512) {
  DiskContext context = test::ContextOf(test::ScriptedDrive(disk));
  // Replaces the physical sector size in the finished context, before the map is built from it.
  // This lets one image stand for drives with different physical sectors.
  context.physical_sector_size = physical;
  return BuildDiskMap(context);
}

// Keeps the order and any repeats, so a comparison also checks the sequence in which findings are
// reported.
std::vector<std::string> Codes(const DiskMap& map) {
  std::vector<std::string> codes;
  for (const Finding& f : map.findings)
    codes.push_back(f.code);
  return codes;
}

// One disk layout with the gaps it must give, in order of sector. The logicals are written as
// chain records and stay empty where there is no extended partition.
struct GapCase {
  std::string name;
  std::vector<EntrySpec> entries;
  std::vector<std::pair<uint64_t, EntrySpec>> logicals;  // EBR sector, logical (relative)
  std::vector<MapGap> gaps;
};

TEST(DiskMapGaps, FreeRunsOfAMebibyteOrMoreAreListed) {
  const uint64_t sectors = 16 * kMib;
  // The disk runs from 0 to 16 MiB. In the first case partitions at 1 and 4 MiB, one MiB each,
  // leave 2 to 4 and 5 to 16 MiB free. Sectors 1 to 2047 before the first partition are one short
  // of a MiB and are not listed. In the last case the record takes sector 2048 and its logical,
  // relative to it, 3 to 4 MiB. That leaves 2049 to 6143, which is 4095 sectors, and 4 to 16 MiB.
  const std::vector<GapCase> cases = {
      {"between and after partitions",
       {{.type = 0x83, .start = kMib, .size = kMib},
        {.type = 0x83, .start = 4 * kMib, .size = kMib}},
       {},
       {{2 * kMib, 2 * kMib, false}, {5 * kMib, 11 * kMib, false}}},
      {"just under a mebibyte is not listed; exactly one is",
       {{.type = 0x83, .start = kMib, .size = kMib - 1},
        {.type = 0x83, .start = 2 * kMib, .size = 13 * kMib}},
       {},
       {{15 * kMib, kMib, false}}},
      {"a disk filled to its end has none",
       {{.type = 0x83, .start = 1, .size = static_cast<uint32_t>(sectors - 1)}},
       {},
       {}},
      {"overlapping partitions leave no gap between them",
       {{.type = 0x83, .start = kMib, .size = 4 * kMib},
        {.type = 0x83, .start = 2 * kMib, .size = 14 * kMib}},
       {},
       {}},
      {"inside an extended partition, beside its logicals and their records",
       {{.type = 0x05, .start = kMib, .size = 15 * kMib}},
       {{kMib, {.type = 0x83, .start = 2 * kMib, .size = kMib}}},
       {{kMib + 1, 2 * kMib - 1, true}, {4 * kMib, 12 * kMib, true}}},
  };
  for (const GapCase& c : cases) {
    test::DiskBytes disk(sectors);
    disk.PutMbr(c.entries);
    // Written after the MBR, at the sector the case names. The empty last argument gives the
    // record no successor, so the chain has one logical.
    for (const auto& [at, logical] : c.logicals)
      disk.PutEbr(at, logical, {});
    const DiskMap map = MapOf(disk);
    // The loop below reads both lists by the same index, so a difference in count has to stop the
    // test here.
    ASSERT_EQ(map.gaps.size(), c.gaps.size()) << c.name;
    for (size_t i = 0; i < c.gaps.size(); ++i) {
      EXPECT_EQ(map.gaps[i].start, c.gaps[i].start) << c.name;
      EXPECT_EQ(map.gaps[i].size, c.gaps[i].size) << c.name;
      EXPECT_EQ(map.gaps[i].inside_extended, c.gaps[i].inside_extended) << c.name;
    }
  }
}

TEST(DiskMapGaps, PartitionsOffTheirBoundariesAreFound) {
  struct Case {
    uint32_t start;
    uint32_t physical;
    std::vector<std::string> codes;
  };
  // Sector 63 is byte 32256, no multiple of 4096, so it breaks both rules on a drive with
  // 4096-byte physical sectors and just the MiB rule on one with 512. Sector 64 is byte 32768,
  // eight physical sectors exactly, but still not a whole MiB. The physical finding comes first.
  const std::vector<Case> cases = {
      {kMib, 512, {}},
      {kMib, 4096, {}},
      {63, 512, {"partition-not-mib-aligned"}},
      {63, 4096, {"partition-not-physically-aligned", "partition-not-mib-aligned"}},
      {64, 4096, {"partition-not-mib-aligned"}},
  };
  for (const Case& c : cases) {
    const DiskMap map = MapOf(
        test::MbrDisk({{.type = 0x83, .start = c.start, .size = kMib}}, 8 * kMib), c.physical);
    EXPECT_EQ(Codes(map), c.codes) << "start " << c.start << ", physical " << c.physical;
  }
  // The case with both findings again, now for their severity and wording; the order checked above
  // makes index 0 the physical one.
  const DiskMap map =
      MapOf(test::MbrDisk({{.type = 0x83, .start = 63, .size = kMib}}, 8 * kMib), 4096);
  EXPECT_EQ(map.findings[0].severity, Severity::kWarning);
  EXPECT_EQ(map.findings[0].text,
            "Partition 1 (sector 63) starts off the drive's 4096-byte physical sectors: every "
            "write to it is a read-modify-write of a physical sector.");
  EXPECT_EQ(map.findings[1].severity, Severity::kInfo);
  EXPECT_EQ(map.findings[0].sectors, std::vector<uint64_t>{63});
}

// A table of four entries lets sgdisk place a partition at sector 3, inside the room the
// standard keeps for the entry array.
TEST(DiskMapGaps, GptPartitionInsideTheArraysRoomIsAnError) {
  // The image is made by an external tool, so without it the test is skipped and does not fail.
  if (!test::HaveTool("sgdisk"))
    GTEST_SKIP() << "sgdisk is not installed";
  test::TempDir dir;
  const auto path = dir.path() / "gpt.img";
  std::string out;
  // -a 1 switches off sgdisk's alignment and -S 4 makes a table of four entries. At 128 bytes each
  // they fill one sector, number 2, so sector 3 is free for partition 1. Partition 2 at 4096 lies
  // well clear of the reserved sectors.
  ASSERT_EQ(test::RunCommand("truncate -s 8M '" + path.string() + "' && sgdisk -a 1 -S 4 " +
                                 "-n 1:3:+1M -n 2:4096:+1M '" + path.string() + "'",
                             &out),
            0)
      << out;
  const DiskMap map = BuildDiskMap(*DriveCatalogue::FromPaths({path.string()}).OpenContext(0));
  const auto finding = std::find_if(map.findings.begin(), map.findings.end(), [](const Finding& f) {
    return f.code == "gpt-entry-in-header-space";
  });
  // On failure this prints the codes that were found; on success the iterator may be used below.
  ASSERT_NE(finding, map.findings.end()) << testing::PrintToString(Codes(map));
  EXPECT_EQ(finding->severity, Severity::kError);
  // 16 KiB of entries are 32 sectors; with the header in sector 1 they reach sector 33.
  EXPECT_EQ(finding->text,
            "Partition 1 (sector 3) starts inside sectors 1 to 33, which the GPT keeps for its "
            "header and entry array (16 KiB of entries at least).");
  EXPECT_EQ(finding->sectors, std::vector<uint64_t>{3});
}

// The same gap seen through both outputs. It begins where the last logical ends and runs to the
// disk's end: 131071 - 125488 + 1 = 5584 sectors.
TEST(DiskMapGaps, TextAndJsonListTheGaps) {
  const DiskMap map =
      BuildDiskMap(*DriveCatalogue::FromPaths({test::SampleImagePath()}).OpenContext(0));
  const auto lines = DiskMapLines(map);
  EXPECT_TRUE(test::HasLine(lines,
                            "Free        : sectors 125488 to 131071, 5584 sectors (2.7 MiB), "
                            "inside the extended partition"));
  const nlohmann::json gaps = DiskMapJson(map).at("gaps");
  ASSERT_EQ(gaps.size(), 1u);
  // Compares whole objects, so an added, missing or renamed member fails too. The end is
  // inclusive.
  EXPECT_EQ(gaps[0], (nlohmann::json{{"start", 125488},
                                     {"end", 131071},
                                     {"size", 5584},
                                     {"size_bytes", 5584 * 512},
                                     {"inside_extended", true}}));
}

}  // namespace
}  // namespace bootlens
