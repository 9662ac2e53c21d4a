// SPDX-License-Identifier: Apache-2.0
// The search on disks that fight back: bad sectors, a disk that goes away, ranges off the
// disk, structures claiming absurd sizes and more signatures than any disk holds.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>

#include "diskio/image_file_source.h"
#include "diskio/little_endian.h"
#include "report_run.h"
#include "sample_disks.h"
#include "scan/scan_lines.h"
#include "scan/search_disk.h"
#include "test_support.h"

namespace bootlens {
namespace {

constexpr uint64_t kDiskSectors = 16384;  // 8 MiB
constexpr uint32_t kVolumeSectors = 1024;

// A disk without a table holding FAT16 volumes at the given starts.
test::DiskBytes VolumesAt(const std::vector<uint32_t>& starts) {
  test::DiskBytes disk(kDiskSectors);
  for (uint32_t start : starts)
    disk.PutSector(start, test::Fat16BootSector(start, kVolumeSectors));
  return disk;
}

ScanResult SearchScripted(const std::shared_ptr<ScriptedDriveSource>& drive,
                          ScanOptions options = {}) {
  const DiskContext disk = test::ContextOf(drive);
  options.block_bytes = 256 * 1024;  // several blocks over the small disk
  return SearchDisk(disk, options, nullptr);
}

std::vector<uint64_t> Starts(const ScanResult& result) {
  std::vector<uint64_t> starts;
  for (const ScanFind& f : result.found)
    starts.push_back(f.start);
  return starts;
}

// Bad sectors are counted, listed as ranges with their errno and skipped; the volumes around
// them are found, and a boot sector that could not be read is never decoded from zeros.
TEST(ScanBadInput, UnreadableSectorsCostOnlyThemselves) {
  auto drive = test::ScriptedDrive(VolumesAt({2048, 6144, 12288}));
  drive->FailMedium(100 * 512, EIO);
  for (uint64_t lba = 4096; lba <= 4100; ++lba)
    drive->FailMedium(lba * 512, EIO);
  drive->FailMedium(12288 * 512 + 10, EIO);  // the third volume's boot sector
  const ScanResult result = SearchScripted(drive);

  EXPECT_EQ(Starts(result), (std::vector<uint64_t>{2048, 6144}));
  EXPECT_EQ(result.scanned_sectors, kDiskSectors);
  EXPECT_EQ(result.unreadable_sectors, 7u);
  ASSERT_EQ(result.unreadable.size(), 3u);
  EXPECT_EQ(result.unreadable[1].first, 4096u);
  EXPECT_EQ(result.unreadable[1].last, 4100u);
  EXPECT_EQ(result.unreadable[1].error_number, EIO);
  EXPECT_EQ(result.gone_error, 0);
  const std::vector<std::string> lines = ScanResultLines(result);
  EXPECT_TRUE(test::HasLine(lines, "Unreadable: 7 sectors, skipped:"));
  EXPECT_TRUE(test::HasLine(lines, "  4096-4100: Input/output error"));
}

// A disk unplugged during the search ends it with what was found before, and says so.
TEST(ScanBadInput, DiskThatGoesAwayEndsTheSearchWithItsFinds) {
  auto drive = test::ScriptedDrive(VolumesAt({2048, 14336}));
  drive->VanishAfter(8, ENODEV);  // after eight blocks of 512 sectors
  const ScanResult result = SearchScripted(drive);

  EXPECT_EQ(result.gone_error, ENODEV);
  EXPECT_LT(result.scanned_sectors, kDiskSectors);
  EXPECT_EQ(Starts(result), (std::vector<uint64_t>{2048}));
  bool said = false;
  for (const std::string& line : ScanResultLines(result))
    said = said || line.starts_with("The disk went away at sector ");
  EXPECT_TRUE(said);
}

// A range past the disk is refused with the disk's last LBA, before anything is read; a
// range that is no number, or range options without --scan, are bad usage.
TEST(ScanBadInput, RangeBeyondTheDiskIsRefused) {
  struct Case {
    std::string args;
    int status;
    std::string error;
  };
  test::TempDir dir;
  const auto image = dir.path() / "small.img";
  test::WriteImage(image, VolumesAt({2048}).bytes());
  const std::string on_disk = "bootlens-report: " + image.string() + ": ";
  const std::string usage = "bootlens-report: ";
  const std::vector<Case> cases = {
      {"--scan --to 16384", 2, on_disk + "--to 16384 is beyond the disk's last LBA 16383"},
      {"--scan --from 20000", 2, on_disk + "--from 20000 is beyond the disk's last LBA 16383"},
      {"--scan --from 9 --to 8", 2, on_disk + "--from 9 is past --to 8"},
      {"--scan --to -1", 2,
       usage + "--to: '-1' is not a sector: a number (2048, 0x800, 800h) or mbr, gpt, "
               "backup-gpt, pN, ebrN, each with +K to go K sectors further"},
      {"--deep", 2, usage + "--from, --to and --deep go with --scan (see --help)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const test::ReportRun run = test::Report(c.args + " '" + image.string() + "'");
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.error + "\n");
    EXPECT_TRUE(run.text.empty());
  }
  const test::ReportRun inside =
      test::Report("--scan --from 2048 --to 4095 '" + image.string() + "'");
  EXPECT_EQ(inside.status, 0) << inside.err;
  EXPECT_TRUE(test::HasLine(inside.out, "Found 1:"));
  EXPECT_EQ(inside.err, "");  // no progress when standard error is no terminal
  const test::ReportRun with_map = test::Report("--map --scan '" + image.string() + "'");
  EXPECT_EQ(with_map.status, 0);
  ASSERT_FALSE(with_map.out.empty());
  EXPECT_EQ(with_map.out.front(), test::Report("--map '" + image.string() + "'").out.front());
  EXPECT_TRUE(test::HasLine(with_map.out, "Found 1:"));
}

// Structures that claim sizes past any disk, a GPT header claiming an array of 2^64 bytes and
// extended boot records linking in a loop: the search ends, finds no more than there is, and
// no size wraps around.
TEST(ScanBadInput, AbsurdStructuresEndInBoundedWork) {
  test::DiskBytes disk = VolumesAt({});
  SectorBuffer fat32 = test::Fat32BootSector(2048, 0xFFFFFFFF);
  disk.PutSector(2048, fat32);
  disk.PutSector(2048 + 6, fat32);
  SectorBuffer gpt{};
  test::PutText(gpt, 0, "EFI PART");
  WriteLe32(gpt.data() + 8, 0x00010000);
  WriteLe32(gpt.data() + 12, 92);
  WriteLe64(gpt.data() + 24, 1);
  WriteLe64(gpt.data() + 72, 2);
  WriteLe32(gpt.data() + 80, 0xFFFFFFFF);  // entries
  WriteLe32(gpt.data() + 84, 0xFFFFFFFF);  // bytes each
  disk.PutSector(1, gpt);
  test::EntrySpec logical{0, 0x83, 63, 100};
  // Each links to the other, and the second also claims the largest size there is.
  disk.PutEbr(8000, logical, test::EntrySpec{0, 0x05, 1000, 200});
  disk.PutEbr(9000, logical, test::EntrySpec{0, 0x05, 0xFFFFFFFF, 0xFFFFFFFF});
  const ScanResult result = SearchScripted(test::ScriptedDrive(disk), ScanOptions{});

  ASSERT_EQ(result.found.size(), 1u);
  EXPECT_EQ(result.found[0].start, 2048u);
  EXPECT_GE(result.found[0].End(), result.found[0].start);
  bool past_end = false;
  for (const std::string& e : result.found[0].evidence)
    past_end = past_end || e.find("past the end of the disk") != std::string::npos;
  EXPECT_TRUE(past_end);
  EXPECT_EQ(result.tables.size(), 2u);  // the two EBRs; the header's CRC is wrong
}

// A disk whose every sector is a boot record: the structures kept stop at the cap, the rest
// are counted, and the finds do not overlap.
TEST(ScanBadInput, MoreSignaturesThanTheCapAreCountedNotKept) {
  test::DiskBytes disk(kDiskSectors);
  for (uint32_t lba = 0; lba < kDiskSectors; ++lba)
    disk.PutSector(lba, test::Fat16BootSector(lba, 64));
  ScanOptions options;
  options.deep = true;
  options.max_structures = 1000;
  const auto started = std::chrono::steady_clock::now();
  const ScanResult result = SearchScripted(test::ScriptedDrive(disk), options);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));

  EXPECT_EQ(result.structures_seen, kDiskSectors);
  EXPECT_EQ(result.structures_not_kept, kDiskSectors - 1000);
  EXPECT_LE(result.found.size(), 1000u / 64 + 1);
  for (size_t i = 1; i < result.found.size(); ++i)
    EXPECT_GT(result.found[i].start, result.found[i - 1].End());
  bool said = false;
  for (const std::string& line : ScanResultLines(result))
    said = said || line == "Structures: 16384 seen, 15384 past the limit not kept";
  EXPECT_TRUE(said);
}

// A sparse image of 2 TiB holding one small volume near its end: only what was written is
// read.
TEST(ScanBadInput, HolesOfASparseImageAreNotRead) {
  test::TempDir dir;
  const auto image = dir.path() / "sparse.img";
  test::WriteZeroImage(image, uintmax_t{2} << 40);
  const auto source = std::make_shared<ImageFileSource>(image.string());
  if (source->NextData(0, uint64_t{2} << 40).first != uint64_t{2} << 40)
    GTEST_SKIP() << "the file system under " << dir.path() << " does not report holes";
  const uint64_t start = (uint64_t{2} << 31) - 2048 * 16;
  {
    std::fstream out(image, std::ios::in | std::ios::out | std::ios::binary);
    const SectorBuffer boot = test::Fat16BootSector(static_cast<uint32_t>(start), kVolumeSectors);
    out.seekp(static_cast<std::streamoff>(start * 512));
    out.write(reinterpret_cast<const char*>(boot.data()), boot.size());
  }
  const DataRun run = source->NextData(0, uint64_t{2} << 40);
  EXPECT_LE(run.first, start * 512);
  EXPECT_GT(run.end, start * 512);

  const DiskContext disk = MakeDiskContext(source);
  const ScanResult result = SearchDisk(disk, ScanOptions{}, nullptr);
  EXPECT_EQ(Starts(result), (std::vector<uint64_t>{start}));
  EXPECT_EQ(result.scanned_sectors, disk.SectorCount());
  EXPECT_LT(result.read_sectors, 64u * 2048);  // a few MiB around the data
}

}  // namespace
}  // namespace bootlens
