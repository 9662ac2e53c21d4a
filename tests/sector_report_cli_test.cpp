// SPDX-License-Identifier: Apache-2.0
// bootlens-report --sector: sectors as hexdump -C prints them with the structure in them,
// in text and JSON; addresses past the disk and counts over the bound refused.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "diskio/drive_catalogue.h"
#include "report_run.h"
#include "sample_disks.h"
#include "test_support.h"
#include "tool_made_disks.h"

namespace bootlens {
namespace {

using test::Report;
using test::ReportInProcess;
using test::ReportRun;

const std::string kGptSample = BOOTLENS_GPT_SAMPLE_IMAGE;
// The image is 64 MiB, and 2048 sectors of 512 bytes make 1 MiB, so it has 131072 sectors and the
// last is 131071.
constexpr uint64_t kGptSampleLastSector = 64 * 2048 - 1;

TEST(SectorReportCli, PrintsEachSectorWithItsStructureAndChecks) {
  // p1 stands for the first sector of partition 1, here 2048, which is byte 2048 * 512 = 100000h.
  // The count then runs on into the sector after it.
  const ReportRun run = Report("--sector p1 --count 2 " + kGptSample);
  EXPECT_EQ(run.status, 0) << run.err;
  const auto headings = test::LinesStartingWith(run.out, "Sector ");
  ASSERT_EQ(headings.size(), 2u);
  EXPECT_EQ(headings[0], "Sector 2048 at byte 100000h: FAT32 boot sector");
  EXPECT_EQ(headings[1], "Sector 2049 at byte 100200h: FAT32 FSInfo sector");
  EXPECT_TRUE(test::HasLine(run.out,
                            "00100000  eb 58 90 6d 6b 66 73 2e  66 61 74 00 02 01 20 00  "
                            "|.X.mkfs.fat... .|"));
  // Just one of the two sectors, the boot sector, has this field, so a second line would mean that
  // the FSInfo sector was decoded with the wrong layout. The bracketed check compares the stored
  // value with the partition's start in the map.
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
  // The first two cases both name sector 131072, one past the end, once by offset from a named
  // place and once in hexadecimal. 257 is one over the largest count and 0 one under the smallest.
  // A count without a sector is refused as well.
  const std::vector<Case> cases = {
      {"--sector backup-gpt+1", "its last sector is " + last},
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
    // A refusal prints nothing on standard output, also with --json, so a consumer never receives
    // a partial document.
    EXPECT_TRUE(run.out.empty()) << c.args << ": " << run.text;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << ": " << run.err;
  }
}

// A range that runs past the end shows the sectors there are and says where the disk ends;
// every sector shown was read, so the status is 0.
TEST(SectorReportCli, ARangePastTheEndShowsWhatExists) {
  const uint64_t last = kGptSampleLastSector;
  struct Case {
    uint64_t first;
    int count;
    size_t shown;
  };
  // One sector of two exists, then two of 256. The third range, last - 3 with a count of 4, ends
  // exactly on the last sector and must not be called cut.
  for (const Case& c : {Case{last, 2, 1}, Case{last - 1, 256, 2}, Case{last - 3, 4, 4}}) {
    const std::string args =
        "--sector " + std::to_string(c.first) + " --count " + std::to_string(c.count) + " ";
    SCOPED_TRACE(args);
    const ReportRun run = Report(args + kGptSample);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::LinesStartingWith(run.out, "Sector ").size(), c.shown);
    const std::string end = "sectors " + std::to_string(c.first) + " to " +
                            std::to_string(c.first + c.count - 1) +
                            " were asked for; the disk ends at sector " + std::to_string(last) +
                            ", so " + std::to_string(c.shown) + " are shown";
    // The last sector asked for is first + count - 1. Starting at 131071 with a count of 2 asks
    // for 131072, which is past the end; starting at 131068 with a count of 4 asks for 131071,
    // which is not.
    const bool cut = c.first + c.count - 1 > last;
    // Comparing with cut also proves that the note is absent when the range fits. The report has
    // it as a full sentence on its own line; standard error is searched for the same words without
    // the capital and the full stop.
    EXPECT_EQ(test::HasLine(run.out, "The " + end + "."), cut) << run.text;
    EXPECT_EQ(run.err.find(end) != std::string::npos, cut) << run.err;

    const ReportRun json_run = Report("--json " + args + kGptSample);
    EXPECT_EQ(json_run.status, 0) << json_run.err;
    const nlohmann::json document = nlohmann::json::parse(json_run.text);
    EXPECT_EQ(document.at("sectors").size(), c.shown);
    // The range object is there even when nothing was cut, so a reader can test its flag without
    // first looking for the key.
    const nlohmann::json& range = document.at("sector_range");
    EXPECT_EQ(range.at("cut_at_disk_end"), cut);
    EXPECT_EQ(range.at("shown_count"), c.shown);
    EXPECT_EQ(range.at("disk_last_sector"), last);
  }
}

// gpt and backup-gpt are sector 1 and the last sector: shown whatever they hold, a missing
// header as failed checks, never refused.
TEST(SectorReportCli, GptPlacesAreShownWhateverTheyHold) {
  test::TempDir dir;
  // Both images are 8 MiB, which is 16384 sectors; the last is 16383, at byte 7FFE00h. This one
  // has an MBR only, so neither of its GPT places holds a header.
  const auto mbr_disk = test::SfdiskImage(dir.path() / "mbr.img", 8, "label: dos\n,4M,c\n");
  const auto damaged_gpt =
      test::SfdiskImage(dir.path() / "gpt.img", 8, "label: gpt\nstart=2048, size=4096\n");
  // The primary header zeroed: the map reads the backup, sector 1 holds nothing.
  ASSERT_EQ(test::RunCommand("dd if=/dev/zero of='" + damaged_gpt.string() +
                             "' bs=512 seek=1 count=1 conv=notrunc status=none"),
            0);
  struct Case {
    std::filesystem::path image;
    std::string address;
    std::string heading;
    bool signature_fails;
  };
  // In the damaged image only sector 1 was zeroed, so its backup header still passes the signature
  // check. That makes it the one case where the heading carries no remark.
  const std::vector<Case> cases = {
      {mbr_disk, "gpt", "Sector 1 at byte 200h: GPT header, no signature", true},
      {mbr_disk, "backup-gpt", "Sector 16383 at byte 7FFE00h: GPT backup header, no signature",
       true},
      {damaged_gpt, "gpt", "Sector 1 at byte 200h: GPT header, no signature", true},
      {damaged_gpt, "backup-gpt", "Sector 16383 at byte 7FFE00h: GPT backup header", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image.filename().string() + " " + c.address);
    const ReportRun run = Report("--sector " + c.address + " '" + c.image.string() + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_FALSE(run.out.empty()) << run.err;
    EXPECT_EQ(run.out[0], c.heading);
    // The trailing space in the prefix keeps out fields whose names merely begin with Signature.
    const auto signature = test::LinesStartingWith(run.out, "Signature ");
    ASSERT_EQ(signature.size(), 1u) << run.text;
    EXPECT_EQ(signature[0].find("[FAILED: \"EFI PART\" expected") != std::string::npos,
              c.signature_fails)
        << signature[0];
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
  // 512 bytes at two hexadecimal digits each, without separators.
  EXPECT_EQ(sectors[0]["hex"].get<std::string>().size(), 1024u);
  EXPECT_EQ(sectors[0]["structure"]["name"], "GPT header");
  EXPECT_EQ(sectors[1]["structure"]["name"], "GPT entries");
  // The entry array begins in sector 2, right after the header. Offsets count from the start of
  // the sector, so the type GUID of the first entry is at 0 and takes 16 bytes. Its value joins
  // the GUID text with the name of the type, and a field with nothing to compare against still
  // reports its check, as none.
  const nlohmann::json& first_type = sectors[1]["structure"]["fields"][0];
  EXPECT_EQ(first_type["name"], "Entry1.TypeGUID");
  EXPECT_EQ(first_type["offset"], 0);
  EXPECT_EQ(first_type["length"], 16);
  EXPECT_EQ(first_type["check"], "none");
  EXPECT_EQ(first_type["value"], "c12a7328-f81f-11d2-ba4b-00a0c93ec93b EFI System");
}

TEST(SectorReportCli, UnreadSectorIsAnErrorNeverData) {
  auto drive = std::make_shared<ScriptedDriveSource>(test::ThreePartitionDisk(), "/dev/test");
  // The failure is placed on the first sector of partition 2, which the headings below show to be
  // 127. The sector after it stays readable.
  drive->FailReadAt(uint64_t{test::kNtfsStart} * 512, EIO);
  ScopedActiveCatalogue catalogue(test::CatalogueOf({drive}));
  // Running in process lets the report use the active catalogue, and with it the scripted drive.
  const ReportRun run = ReportInProcess({"--sector", "p2", "--count", "2"});
  EXPECT_EQ(run.status, 1);
  ASSERT_GE(run.out.size(), 3u);
  EXPECT_EQ(run.out[0], "Sector 127 at byte FE00h: not read");
  // Only the start of the line is compared, as the words after the colon describe the system
  // error.
  EXPECT_EQ(run.out[1].rfind("/dev/test: sector 127 could not be read: ", 0), 0u) << run.out[1];
  // The failed sector does not end the range: 128 is still read and shown, while the status of 1
  // records that something is missing.
  EXPECT_EQ(run.out[3], "Sector 128 at byte 10000h: no structure recognised");
  EXPECT_NE(run.err.find("/dev/test: sector 127 could not be read"), std::string::npos);
}

}  // namespace
}  // namespace bootlens
