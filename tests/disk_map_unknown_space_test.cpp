// SPDX-License-Identifier: Apache-2.0
// The disk map never calls unknown space free nor a structure it did not read missing: what a
// cut chain leaves behind is unexamined, a disk that went away leaves structures not read,
// and file systems no table lists are found as lost volumes.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "diskio/disk_context.h"
#include "diskio/scripted_drive_source.h"
#include "diskmap/build_disk_map.h"
#include "diskmap/disk_map_json.h"
#include "diskmap/disk_map_lines.h"
#include "report_run.h"
#include "test_disk_image.h"
#include "test_support.h"
#include "tool_made_disks.h"

namespace bootlens {
namespace {

using nlohmann::json;

std::set<std::string> Codes(const DiskMap& map) {
  std::set<std::string> codes;
  for (const Finding& f : map.findings)
    codes.insert(f.code);
  return codes;
}

bool AnyLineHas(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&part](const std::string& l) { return l.find(part) != std::string::npos; });
}

DiskMap MapOfDrive(const std::shared_ptr<ScriptedDriveSource>& drive) {
  return BuildDiskMap(MakeDiskContext(drive));
}

// A chain cut by a record without its signature or by a failed read leaves the rest of the
// extended partition unexamined: no gap inside it, the logicals before the cut kept.
TEST(DiskMapUnknownSpace, ACutChainLeavesItsExtendedPartitionUnexamined) {
  struct Case {
    const char* name;
    uint64_t record;  // the EBR damaged
    bool read_fails;  // else its signature is zeroed (a zeroed record has none either)
    bool zero_whole;  // the whole record zeroed
    std::vector<uint64_t> logical_starts;
    ChainEnd end;
    uint64_t unexamined_start;
  };
  const Case cases[] = {
      {"first EBR zeroed", 18432, false, true, {}, ChainEnd::kNoSignature, 18432},
      {"second EBR without signature", 28672, false, false, {20480}, ChainEnd::kNoSignature, 28672},
      {"second EBR unreadable", 28672, true, false, {20480}, ChainEnd::kReadError, 28672},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = test::SfdiskLogicalsDiskBytes();
    auto* record = bytes.data() + c.record * 512;
    if (c.zero_whole)
      std::fill(record, record + 512, 0);
    else if (!c.read_fails)
      record[510] = record[511] = 0;
    auto drive = std::make_shared<ScriptedDriveSource>(bytes, "/dev/cut");
    if (c.read_fails)
      drive->FailMedium(c.record * 512, EIO);
    const DiskMap map = MapOfDrive(drive);

    std::vector<uint64_t> logicals;
    for (const MapPartition& p : map.partitions) {
      if (p.scheme == PartitionScheme::kLogical)
        logicals.push_back(p.start);
    }
    EXPECT_EQ(logicals, c.logical_starts);
    ASSERT_EQ(map.chains.size(), 1u);
    EXPECT_EQ(map.chains[0].end, c.end);
    EXPECT_EQ(map.chains[0].stop_position, c.record);
    // From the record the walk stopped at to the partition's end nothing is known.
    ASSERT_FALSE(map.unexamined.empty());
    EXPECT_EQ(map.unexamined.back().start, c.unexamined_start);
    EXPECT_EQ(map.unexamined.back().End(), 131071u);
    for (const MapGap& gap : map.gaps)
      EXPECT_FALSE(gap.inside_extended) << gap.start;
    EXPECT_EQ(Codes(map).count("chain-not-examined"), 1u);
    const auto lines = DiskMapLines(map);
    EXPECT_TRUE(
        AnyLineHas(lines, "not examined (chain ends at sector " + std::to_string(c.record) + ": "))
        << c.name;
    const json doc = DiskMapJson(map);
    ASSERT_EQ(doc.at("unexamined").size(), map.unexamined.size());
    EXPECT_EQ(doc.at("unexamined").back().at("chain_stop_sector"), c.record);
    EXPECT_TRUE(doc.at("table").at("chains")[0].at("cut"));
  }
  // The disk as sfdisk made it: the chain is whole and leaves nothing unexamined.
  const DiskMap whole = MapOfDrive(
      std::make_shared<ScriptedDriveSource>(test::SfdiskLogicalsDiskBytes(), "/dev/whole"));
  EXPECT_TRUE(whole.unexamined.empty());
  EXPECT_EQ(whole.partitions.size(), 5u);
  EXPECT_FALSE(DiskMapJson(whole).at("table").at("chains")[0].at("cut"));
}

// An extended partition at sector 0 would read the MBR as its first extended boot record.
TEST(DiskMapUnknownSpace, AnExtendedPartitionAtSectorZeroIsNotWalked) {
  test::DiskBytes disk = test::MbrDisk({{0, 0x05, 0, 8192}}, 8192);
  auto drive = test::ScriptedDrive(disk);
  const DiskMap map = MapOfDrive(drive);
  const auto reads = drive->ReadOffsets();
  EXPECT_EQ(std::count(reads.begin(), reads.end(), 0u), 1) << "sector 0 read as an EBR";
  ASSERT_EQ(map.chains.size(), 1u);
  EXPECT_EQ(map.chains[0].end, ChainEnd::kStartsAtSectorZero);
  EXPECT_EQ(Codes(map).count("extended-at-sector-zero"), 1u);
  for (const MapGap& gap : map.gaps)
    EXPECT_FALSE(gap.inside_extended);
}

// A chain of one record a partition, each EBR followed by its one-sector logical.
test::DiskBytes ChainDisk(uint32_t records) {
  constexpr uint32_t kBase = 2048;
  test::DiskBytes disk(kBase + 2ull * records + 2048);
  const auto extended_size = static_cast<uint32_t>(2ull * records + 2048);
  disk.PutMbr({{0, 0x05, kBase, extended_size}});
  for (uint32_t i = 0; i < records; ++i) {
    const test::EntrySpec link =
        i + 1 < records ? test::EntrySpec{0, 0x05, 2 * (i + 1), 2} : test::EntrySpec{};
    disk.PutEbr(kBase + 2ull * i, {0, 0x83, 1, 1}, link);
  }
  return disk;
}

// The map lists chains of up to 65536 records whole, in bounded time and reads; a longer one
// is cut at the bound and its rest is unexamined.
TEST(DiskMapUnknownSpace, LongChainsAreListedWholeUpToTheBound) {
  struct Case {
    uint32_t records;
    uint64_t logicals;
    ChainEnd end;
  };
  for (const Case& c :
       {Case{10000, 10000, ChainEnd::kLastRecord}, Case{65536, 65536, ChainEnd::kLastRecord},
        Case{65536 + 100, 65536, ChainEnd::kLimit}}) {
    SCOPED_TRACE(c.records);
    auto drive = test::ScriptedDrive(ChainDisk(c.records));
    const auto started = std::chrono::steady_clock::now();
    const DiskMap map = MapOfDrive(drive);
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(map.chains.size(), 1u);
    EXPECT_EQ(map.chains[0].end, c.end);
    EXPECT_EQ(static_cast<uint64_t>(std::count_if(
                  map.partitions.begin(), map.partitions.end(),
                  [](const MapPartition& p) { return p.scheme == PartitionScheme::kLogical; })),
              c.logicals);
    // Each record and each logical's boot record once, and a handful more.
    EXPECT_LE(drive->ReadCount(), 2 * c.logicals + 100);
    EXPECT_EQ(map.unexamined.empty(), c.end == ChainEnd::kLastRecord);
    // Generous for sanitizer builds; an unsanitised build maps 65536 records in well under one.
    EXPECT_LT(seconds, 30.0);
  }
}

// A disk that goes away at each read in turn: every structure the map had not read by then is
// "not read", none missing; what was read before stays.
TEST(DiskMapUnknownSpace, ADiskThatGoesAwayLeavesStructuresNotReadNeverMissing) {
  test::TempDir dir;
  const auto gpt_image = test::SfdiskImage(
      dir.path() / "gpt.img", 8, "label: gpt\nstart=2048, size=4096\nstart=6144, size=4096\n");
  test::FormatPartition(gpt_image, 2048, 4096, "mkfs.vfat -n FIRST");
  test::FormatPartition(gpt_image, 6144, 4096, "mkfs.vfat -n SECOND");
  const std::vector<uint8_t> gpt = test::ReadFileBytes(gpt_image);
  // Codes that would say a structure is absent or broken when it was never read.
  const std::set<std::string> never = {
      "gpt-primary-missing",  "gpt-backup-missing",     "gpt-missing",
      "gpt-unusable",         "gpt-header-unreadable",  "gpt-array-unreadable",
      "chain-read-error",     "boot-record-unreadable", "no-table",
      "gpt-no-protective-mbr"};
  struct Case {
    const char* structure;
    const std::vector<uint8_t>* bytes;
    size_t reads;          // reads that succeed before the disk goes away
    std::string not_read;  // a line that says what was not read
  };
  const std::vector<Case> cases = {
      {"sector 0", &gpt, 0, "Table       : not read (the disk went away at sector 0)"},
      {"primary GPT header", &gpt, 1,
       "GPT primary : sector 1 not read (the disk went away at sector 1)"},
      {"primary GPT array", &gpt, 2, "not read (the disk went away at sector 2)"},
      {"backup GPT header", &gpt, 3,
       "GPT backup  : sector 16383 not read (the disk went away at sector 16383)"},
      {"first boot record", &gpt, 5, "boot record at sector 2048 not read: the disk went away"},
      {"first EBR", &test::SfdiskLogicalsDiskBytes(), 3,
       "stopped: the record at sector 18432 was not read, the disk went away"},
      {"second EBR", &test::SfdiskLogicalsDiskBytes(), 4,
       "stopped: the record at sector 28672 was not read, the disk went away"},
  };
  // ENXIO is also what a sector past the disk gives: it must not read as "none there".
  for (const auto& [c, error] : [&cases] {
         std::vector<std::pair<Case, int>> runs;
         for (const Case& c : cases) {
           runs.emplace_back(c, ENODEV);
           runs.emplace_back(c, ENXIO);
         }
         return runs;
       }()) {
    SCOPED_TRACE(std::string(c.structure) + ", errno " + std::to_string(error));
    auto drive = std::make_shared<ScriptedDriveSource>(*c.bytes, "/dev/going");
    drive->VanishAfter(c.reads, error);
    const DiskMap map = MapOfDrive(drive);
    ASSERT_NE(map.gone_error, 0);
    const auto lines = DiskMapLines(map);
    std::string text;
    for (const auto& line : lines)
      text += line + "\n";
    EXPECT_TRUE(AnyLineHas(lines, c.not_read)) << text;
    EXPECT_FALSE(AnyLineHas(lines, "none at sector")) << text;
    EXPECT_FALSE(AnyLineHas(lines, "no file system recognised")) << text;
    for (const std::string& code : Codes(map))
      EXPECT_EQ(never.count(code), 0u) << code << "\n" << text;
    EXPECT_EQ(Codes(map).count("disk-gone"), 1u);
    // Nothing behind the point it went away is free space.
    for (const MapGap& gap : map.gaps)
      EXPECT_FALSE(gap.inside_extended) << text;
  }
}

// A backup header not read is neither present nor absent in JSON.
TEST(DiskMapUnknownSpace, JsonSaysWhatWasNotRead) {
  test::TempDir dir;
  const auto image =
      test::SfdiskImage(dir.path() / "gpt.img", 8, "label: gpt\nstart=2048, size=4096\n");
  auto drive = std::make_shared<ScriptedDriveSource>(test::ReadFileBytes(image), "/dev/going");
  drive->VanishAfter(3, ENXIO);  // an unplugged USB disk's errno, also "past the disk"
  const json doc = DiskMapJson(MapOfDrive(drive));
  const json& backup = doc.at("gpt").at("backup");
  EXPECT_TRUE(backup.at("present").is_null()) << backup.dump();
  EXPECT_EQ(backup.at("not_read"), "the disk went away at sector 16383");
  EXPECT_EQ(doc.at("gpt").at("primary").at("present"), true);
}

// Partitions made by sfdisk and formatted by mkfs, then their table lost or cut: the map
// lists the file systems where the tools put them, as lost volumes.
TEST(DiskMapUnknownSpace, LostVolumesAreFoundWhereTheToolsPutThem) {
  if (!test::HaveTool("mkfs.ext4") || !test::HaveTool("mkfs.vfat"))
    GTEST_SKIP() << "mkfs.ext4 or mkfs.vfat is not installed";
  struct Case {
    const char* name;
    std::string script;
    std::vector<uint64_t> formatted;  // starts given a file system, the first vfat, then ext4
    std::string damage;               // "zero", "unsign" or an sfdisk --delete partition number
    std::vector<uint64_t> lost;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"sector 0 zeroed",
       "label: dos\n,8M,c\n,16M,83\n,,83\n",
       {2048, 18432},
       "zero",
       {2048, 18432},
       "partition-table-lost"},
      {"signature zeroed",
       "label: dos\n,8M,c\n,16M,83\n",
       {2048, 18432},
       "unsign",
       {2048, 18432},
       "partition-table-lost"},
      {"63-sector start",
       "label: dos\nstart=63,size=16384,type=c\n",
       {63},
       "zero",
       {63},
       "partition-table-lost"},
      {"partition deleted",
       "label: dos\n,8M,c\n,16M,83\n,8M,83\n",
       {2048, 18432},
       "2",
       {18432},
       "volume-in-free-space"},
      {"nothing formatted", "label: dos\n,8M,c\n", {}, "zero", {}, ""},
      // The extended partition's chain outlives sector 0: its logicals are not free space.
      {"sector 0 zeroed, logicals",
       "label: dos\n,8M,c\n,,5\n,8M,83\n,8M,83\n",
       {2048, 20480, 38912},
       "zero",
       {2048, 18432, 20480, 38912},
       "partition-table-lost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const auto image = test::SfdiskImage(dir.path() / "disk.img", 64, c.script);
    // The sizes as sfdisk gave them: from the dump, start and size of each partition.
    std::string dump;
    ASSERT_EQ(test::RunCommand("/usr/sbin/sfdisk -d '" + image.string() + "'", &dump), 0);
    std::map<uint64_t, uint64_t> sizes;
    for (const std::string& line : test::SplitLines(dump)) {
      unsigned long long start = 0;
      unsigned long long size = 0;
      const size_t at = line.find("start=");
      if (at != std::string::npos &&
          std::sscanf(line.c_str() + at, "start=%llu, size=%llu", &start, &size) == 2)
        sizes[start] = size;
    }
    for (size_t i = 0; i < c.formatted.size(); ++i) {
      const uint64_t start = c.formatted[i];
      test::FormatPartition(image, start, sizes.at(start), i == 0 ? "mkfs.vfat" : "mkfs.ext4 -q");
    }
    if (c.damage == "zero" || c.damage == "unsign") {
      ASSERT_EQ(test::RunCommand("dd if=/dev/zero of='" + image.string() + "' bs=1 seek=" +
                                 (c.damage == "zero" ? "0 count=512" : "510 count=2") +
                                 " conv=notrunc status=none"),
                0);
    } else {
      ASSERT_EQ(test::RunCommand("/usr/sbin/sfdisk -q --no-tell-kernel --delete '" +
                                 image.string() + "' " + c.damage),
                0);
    }
    const test::ReportRun run = test::Report("--json '" + image.string() + "'");
    const json doc = json::parse(run.text);
    std::vector<uint64_t> lost;
    for (const json& volume : doc.at("lost_volumes")) {
      lost.push_back(volume.at("start"));
      const uint64_t start = volume.at("start");
      if (volume.at("extended_boot_records") > 0) {
        // A chain reaches to the end of the last logical partition sfdisk made in it.
        uint64_t end = 0;
        for (const auto& [first, count] : sizes)
          end = first > start ? std::max<uint64_t>(end, first + count) : end;
        EXPECT_EQ(volume.at("sectors"), end - start) << volume.dump();
        for (const json& gap : doc.at("gaps"))
          EXPECT_TRUE(gap.at("start") >= end || gap.at("end") < start) << gap.dump();
        continue;
      }
      // The size the file system says is the partition's sfdisk made.
      EXPECT_EQ(volume.at("sectors"), sizes.at(start)) << volume.dump();
    }
    EXPECT_EQ(lost, c.lost);
    std::set<std::string> codes;
    for (const json& f : doc.at("findings"))
      codes.insert(f.at("code"));
    EXPECT_EQ(codes.count("partition-table-lost") + codes.count("volume-in-free-space"),
              c.code.empty() ? 0u : 1u)
        << run.text;
    if (!c.code.empty()) {
      EXPECT_EQ(codes.count(c.code), 1u);
      for (const json& f : doc.at("findings")) {
        if (f.at("code") == c.code) {
          const std::string text = f.at("text");
          EXPECT_NE(text.find("--scan (the Search tab)"), std::string::npos) << text;
          for (const uint64_t start : c.lost)
            EXPECT_NE(text.find(std::to_string(start) + " ("), std::string::npos) << text;
        }
      }
    }
    const test::ReportRun map = test::Report("--map '" + image.string() + "'");
    EXPECT_EQ(test::LinesStartingWith(map.out, "Lost volume : sector ").size(), c.lost.size())
        << map.text;
  }
}

}  // namespace
}  // namespace bootlens
