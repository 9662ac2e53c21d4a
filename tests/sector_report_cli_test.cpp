// bootlens-report --sector: sectors as hexdump -C prints them with the structure in them,
// in text and JSON; addresses past the disk and counts over the bound refused.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "diskio/drive_catalogue.h"
#include "report_run.h"
#include "sample_disks.h"
#include "test_support.h"

namespace bootlens {
namespace {

using test::Report;
using test::ReportInProcess;
using test::ReportRun;

const std::string kGptSample = BOOTLENS_GPT_SAMPLE_IMAGE;
constexpr uint64_t kGptSampleLastSector = 64 * 2048 - 1;

TEST(SectorReportCli, PrintsEachSectorWithItsStructureAndChecks) {
  const ReportRun run = Report("--sector p1 --count 2 " + kGptSample);
  EXPECT_EQ(run.status, 0) << run.err;
  const auto headings = test::LinesStartingWith(run.out, "Sector ");
  ASSERT_EQ(headings.size(), 2u);
  EXPECT_EQ(headings[0], "Sector 2048 at byte 100000h: FAT32 boot sector");
  EXPECT_EQ(headings[1], "Sector 2049 at byte 100200h: FAT32 FSInfo sector");
  EXPECT_TRUE(test::HasLine(run.out,
                            "00100000  eb 58 90 6d 6b 66 73 2e  66 61 74 00 02 01 20 00  "
                            "|.X.mkfs.fat... .|"));
  const auto hidden = test::LinesStartingWith(run.out, "HiddenSectors");
  ASSERT_EQ(hidden.size(), 1u);
  EXPECT_NE(hidden[0].find("= 2048  [ok: the partition's start]"), std::string::npos) << hidden[0];
}

TEST(SectorReportCli, RefusesWhatTheDiskDoesNotHold) {
  const std::string last = std::to_string(kGptSampleLastSector);
  struct Case {
    std::string args;
    std::string message;  // a part of the line on standard error
  };
  const std::vector<Case> cases = {
      {"--sector backup-gpt+1", "its last sector is " + last},
      {"--sector " + last + " --count 2", "its last sector is " + last},
      {"--json --sector 0x20000",
       "sector 131072 is past the end of the disk: its last sector is " + last},
      {"--sector ebr1", "the disk has no extended boot record"},
      {"--sector p12", "the disk has no partition 12"},
      {"--sector 12x", "'12x' is not a sector"},
      {"--sector 0 --count 257", "--count takes 1 to 256 sectors, not '257'"},
      {"--sector 0 --count 0", "--count takes 1 to 256 sectors"},
      {"--count 2", "--count goes with --sector"}};
  for (const Case& c : cases) {
    const ReportRun run = Report(c.args + " " + kGptSample);
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_TRUE(run.out.empty()) << c.args << ": " << run.text;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << ": " << run.err;
  }
}

TEST(SectorReportCli, JsonListsTheSectorsBesideTheMap) {
  const ReportRun run = Report("--json --sector gpt --count 2 " + kGptSample);
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json document = nlohmann::json::parse(run.text);
  EXPECT_TRUE(document.contains("partitions"));
  const nlohmann::json& sectors = document.at("sectors");
  ASSERT_EQ(sectors.size(), 2u);
  EXPECT_EQ(sectors[0]["lba"], 1);
  EXPECT_EQ(sectors[0]["hex"].get<std::string>().size(), 1024u);
  EXPECT_EQ(sectors[0]["structure"]["name"], "GPT header");
  EXPECT_EQ(sectors[1]["structure"]["name"], "GPT entries");
  const nlohmann::json& first_type = sectors[1]["structure"]["fields"][0];
  EXPECT_EQ(first_type["name"], "Entry1.TypeGUID");
  EXPECT_EQ(first_type["offset"], 0);
  EXPECT_EQ(first_type["length"], 16);
  EXPECT_EQ(first_type["check"], "none");
  EXPECT_EQ(first_type["value"], "c12a7328-f81f-11d2-ba4b-00a0c93ec93b EFI System");
}

TEST(SectorReportCli, UnreadSectorIsAnErrorNeverData) {
  auto drive = std::make_shared<ScriptedDriveSource>(test::ThreePartitionDisk(), "/dev/test");
  drive->FailReadAt(uint64_t{test::kNtfsStart} * 512, EIO);
  ScopedActiveCatalogue catalogue(test::CatalogueOf({drive}));
  const ReportRun run = ReportInProcess({"--sector", "p2", "--count", "2"});
  EXPECT_EQ(run.status, 1);
  ASSERT_GE(run.out.size(), 3u);
  EXPECT_EQ(run.out[0], "Sector 127 at byte FE00h: not read");
  EXPECT_EQ(run.out[1].rfind("/dev/test: sector 127 could not be read: ", 0), 0u) << run.out[1];
  EXPECT_EQ(run.out[3], "Sector 128 at byte 10000h: no structure recognised");
  EXPECT_NE(run.err.find("/dev/test: sector 127 could not be read"), std::string::npos);
}

}  // namespace
}  // namespace bootlens
