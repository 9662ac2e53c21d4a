// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>

#include "diskio/drive_catalogue.h"
#include "diskio/scripted_drive_source.h"
#include "diskio/system_error.h"
#include "report_run.h"
#include "sample_disks.h"
#include "test_disk_image.h"
#include "test_support.h"
#include "tool_made_disks.h"

namespace bootlens {
namespace {

using nlohmann::json;

// A GPT disk of 8 MiB (16384 sectors) made by sfdisk: two partitions at 2048 and 6144.
const std::vector<uint8_t>& GptDiskBytes() {
  static const std::vector<uint8_t> bytes = [] {
    test::TempDir dir;
    return test::ReadFileBytes(test::SfdiskImage(
        dir.path() / "gpt.img", 8, "label: gpt\nstart=2048, size=4096\nstart=6144, size=4096\n"));
  }();
  return bytes;
}

std::shared_ptr<ScriptedDriveSource> DiskWithBadSector(const std::vector<uint8_t>& bytes,
                                                       uint64_t bad_lba) {
  auto source = std::make_shared<ScriptedDriveSource>(bytes, "/dev/failing");
  source->FailMedium(bad_lba * 512 + 17, EIO);
  return source;
}

std::vector<std::string> FindingCodes(const json& doc) {
  std::vector<std::string> codes;
  for (const json& f : doc.at("findings"))
    codes.push_back(f.at("code"));
  return codes;
}

bool HasCode(const json& doc, const std::string& code) {
  const auto codes = FindingCodes(doc);
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// One bad sector costs only what it holds: the map keeps everything else, names the sector
// and its error, and the exit status and standard error say something failed.
TEST(FailingDisk, OneBadSectorHidesOnlyWhatItHolds) {
  struct Case {
    const char* name;
    bool gpt;
    uint64_t bad_lba;
    const char* table_kind;
    const char* gpt_source;  // "" for an MBR disk
    std::vector<uint64_t> starts;
    const char* finding;
  };
  const Case cases[] = {
      // The cache reads a 4 KiB page: a bad LBA 1 used to fail sector 0 with it.
      {"GPT primary header", true, 1, "gpt", "backup", {2048, 6144}, "gpt-header-unreadable"},
      {"GPT primary array", true, 2, "gpt", "backup", {2048, 6144}, "gpt-array-unreadable"},
      // The protective MBR is lost, the GPT behind it is not.
      {"protective MBR", true, 0, "gpt", "primary", {2048, 6144}, "sector-zero-unreadable"},
      {"GPT backup header", true, 16383, "gpt", "primary", {2048, 6144}, "gpt-header-unreadable"},
      {"first partition's boot record",
       true,
       2048,
       "gpt",
       "primary",
       {2048, 6144},
       "boot-record-unreadable"},
      {"second extended boot record",
       false,
       28672,
       "mbr",
       "",
       {2048, 18432, 20480},
       "chain-read-error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto source =
        DiskWithBadSector(c.gpt ? GptDiskBytes() : test::SfdiskLogicalsDiskBytes(), c.bad_lba);
    ScopedActiveCatalogue catalogue(test::CatalogueOf({source}));
    const test::ReportRun run = test::ReportInProcess({"--json"});
    const json doc = json::parse(run.text);
    EXPECT_EQ(doc.at("table").at("kind"), c.table_kind);
    if (c.gpt) {
      EXPECT_EQ(doc.at("gpt").at("source"), c.gpt_source);
    }
    std::vector<uint64_t> starts;
    for (const json& p : doc.at("partitions"))
      starts.push_back(p.at("start"));
    EXPECT_EQ(starts, c.starts);
    EXPECT_TRUE(HasCode(doc, c.finding)) << run.text;
    // The failed sector is named with its errno wherever the finding about it stands.
    bool named = false;
    for (const json& f : doc.at("findings")) {
      if (f.at("code") == c.finding) {
        named = f.contains("error") && f.at("error").at("errno") == EIO;
      }
    }
    EXPECT_TRUE(named) << run.text;
    ASSERT_EQ(doc.at("unreadable").size(), 1u);
    EXPECT_EQ(doc.at("unreadable")[0].at("first"), c.bad_lba);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("bootlens-report: drive 0 (/dev/failing): "), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("sector " + std::to_string(c.bad_lba)), std::string::npos) << run.err;
  }
}

// With both copies damaged, the entries in the array's readable sectors are kept.
TEST(FailingDisk, AnArrayKeepsTheEntriesOfItsReadableSectors) {
  struct Case {
    uint64_t bad_array_sector;
    size_t partitions;
  };
  // Sector 2 holds entries 1-4 (both partitions), sector 3 entries 5-8 (none used).
  for (const Case& c : {Case{3, 2}, Case{2, 0}}) {
    SCOPED_TRACE(c.bad_array_sector);
    auto source = DiskWithBadSector(GptDiskBytes(), c.bad_array_sector);
    source->FailMedium(16383 * 512, EIO);  // the backup header too
    ScopedActiveCatalogue catalogue(test::CatalogueOf({source}));
    const json doc = json::parse(test::ReportInProcess({"--json"}).text);
    EXPECT_EQ(doc.at("gpt").at("source"), "primary");
    EXPECT_EQ(doc.at("partitions").size(), c.partitions);
    const json& array = doc.at("gpt").at("primary").at("array");
    EXPECT_EQ(array.at("entries_read"), 128 - 4);
    EXPECT_FALSE(array.at("crc_checked"));
    EXPECT_EQ(array.at("read_error").at("errno"), EIO);
  }
}

TEST(FailingDisk, MapTextSaysUnreadableWhereItSaidNone) {
  auto source = DiskWithBadSector(GptDiskBytes(), 16383);
  source->FailMedium(2048 * 512, EIO);
  ScopedActiveCatalogue catalogue(test::CatalogueOf({source}));
  const test::ReportRun run = test::ReportInProcess({"--map"});
  EXPECT_TRUE(test::HasLine(run.out, "GPT backup  : unreadable at sector 16383: " + ErrnoText(EIO)))
      << run.text;
  bool column = false;
  for (const auto& line : run.out)
    column = column || (line.rfind("1 ", 0) == 0 &&
                        line.find("unreadable (" + ErrnoText(EIO) + ")") != std::string::npos);
  EXPECT_TRUE(column) << run.text;
}

TEST(FailingDisk, AnUnreadableBootRecordIsNamedAndNeverDecoded) {
  auto source = DiskWithBadSector(test::ThreePartitionDisk(), test::kFat16Start);
  ScopedActiveCatalogue catalogue(test::CatalogueOf({source}));
  const test::ReportRun run = test::ReportInProcess({"--partition", "1", "--boot-record"});
  const std::string sector = std::to_string(test::kFat16Start);
  // The window's message keeps its words; the line after it names drive, path and sector.
  EXPECT_NE(run.err.find("Error while reading Partition 1 Boot Sector"), std::string::npos);
  EXPECT_NE(run.err.find("bootlens-report: drive 0 (/dev/failing): the boot record of partition "
                         "1 at sector " +
                         sector + " could not be read: " + ErrnoText(EIO)),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(test::HasLine(run.out, "No dump: the boot record of partition 1 at sector " + sector +
                                         " could not be read: " + ErrnoText(EIO) + "."))
      << run.text;
  EXPECT_TRUE(
      test::HasLine(run.out, "Boot record unreadable at sector " + sector + ": " + ErrnoText(EIO)));
  // No field of a zero buffer is shown as the boot record.
  for (const auto& line : run.out)
    EXPECT_EQ(line.rfind("BytesPerSec", 0), std::string::npos) << line;
  EXPECT_EQ(run.status, 0);  // the report itself, sector 0 and all, was read
}

TEST(FailingDisk, ALayoutChainCutByABadSectorSaysWhere) {
  auto source = DiskWithBadSector(test::SfdiskLogicalsDiskBytes(), 28672);
  ScopedActiveCatalogue catalogue(test::CatalogueOf({source}));
  const test::ReportRun run = test::ReportInProcess({"--layout"});
  EXPECT_NE(run.err.find("its chain stops at the extended boot record at sector 28672, which "
                         "could not be read"),
            std::string::npos)
      << run.err;
}

TEST(FailingDisk, ADiskThatGoesAwayEndsTheMapWithWhatWasRead) {
  auto source = std::make_shared<ScriptedDriveSource>(GptDiskBytes(), "/dev/failing");
  source->VanishAfter(3, ENODEV);
  ScopedActiveCatalogue catalogue(test::CatalogueOf({source}));
  const test::ReportRun run = test::ReportInProcess({"--json"});
  const json doc = json::parse(run.text);
  EXPECT_TRUE(doc.contains("disk_gone"));
  EXPECT_TRUE(HasCode(doc, "disk-gone"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("the disk went away at sector"), std::string::npos) << run.err;
}

TEST(FailingDisk, ADriveThatCannotBeOpenedIsNoUnreadableSector) {
  auto source = std::make_shared<ScriptedDriveSource>(GptDiskBytes(), "/dev/gone");
  source->FailOpen(ENOENT);
  ScopedActiveCatalogue catalogue(test::CatalogueOf({source}));
  for (const char* option : {"--map", "--json", "--partition"}) {
    SCOPED_TRACE(option);
    std::vector<std::string> args = {option};
    if (std::string(option) == "--partition")
      args.push_back("1");
    const test::ReportRun run = test::ReportInProcess(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("(/dev/gone): could not be opened: " + ErrnoText(ENOENT)),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("sector 0 could not be read"), std::string::npos) << run.err;
  }
}

// Without libblkid the system's view and the file-system probe say why, in the loader's
// words; everything that needs no libblkid is as before.
TEST(MissingLibblkid, IsNamedWithTheLoadersReason) {
  test::TempDir dir;
  test::WriteImage(dir.path() / "libblkid.so.1", std::vector<uint8_t>{'n', 'o', 't', 0});
  const test::ReportShell shell{{}, "LD_LIBRARY_PATH='" + dir.path().string() + "'"};
  const std::string sample = std::string("'") + BOOTLENS_SAMPLE_IMAGE + "'";

  const test::ReportRun layout = test::Report("--layout " + sample, shell);
  EXPECT_NE(
      layout.err.find("libblkid could not be loaded: " + (dir.path() / "libblkid.so.1").string()),
      std::string::npos)
      << layout.err;
  EXPECT_EQ(layout.err.find(ErrnoText(EIO)), std::string::npos) << layout.err;
  // The raw view needs no libblkid.
  EXPECT_TRUE(test::HasLine(layout.out, "PartitionCount  = 16")) << layout.text;

  const test::ReportRun map = test::Report("--map " + sample, shell);
  EXPECT_EQ(map.status, 0) << map.err;
  bool named = false;
  for (const auto& line : map.out)
    named = named || line.find("(libblkid could not be loaded: ") != std::string::npos;
  EXPECT_TRUE(named) << map.text;
  // The decoders of the project's own still name the FAT and NTFS partitions.
  bool fat = false;
  for (const auto& line : map.out)
    fat = fat || line.find("vfat FAT16") != std::string::npos;
  EXPECT_TRUE(fat) << map.text;
}

}  // namespace
}  // namespace bootlens
