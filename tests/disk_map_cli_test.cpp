// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/main_form.h"
#include "app/memory_view.h"
#include "diskio/drive_catalogue.h"
#include "hostile_images.h"
#include "report_run.h"
#include "sample_disks.h"
#include "test_disk_image.h"
#include "test_support.h"

namespace bootlens {
namespace {

using test::ReportInProcess;
using test::ReportRun;

TEST(DiskMapCli, MapPrintsOneLinePerPartitionThenTheFindings) {
  // The arguments name no image: the disk comes from the active catalogue, which must stay in
  // scope while the report runs.
  ScopedActiveCatalogue catalogue(DriveCatalogue::FromPaths({test::SampleImagePath()}));
  const ReportRun run = ReportInProcess({"--map"});
  EXPECT_EQ(run.status, 0);
  const auto& lines = run.out;
  // Guards lines[0] and lines.back() below.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Disk map of " + test::SampleImagePath());
  EXPECT_NE(run.text.find("Table       : MBR\n"), std::string::npos);
  EXPECT_NE(run.text.find("Chain       : extended partition 4, 3 records, ends at its last record"),
            std::string::npos);
  // Seven rows after the titles: three primaries, the extended one and three logicals.
  const auto titles = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("#  Device", 0) == 0;
  });
  ASSERT_NE(titles, lines.end());
  // The rows follow the titles directly, so titles[n] is the row of partition n. The two spaces
  // after the number keep a longer number from matching.
  for (int n = 1; n <= 7; ++n)
    EXPECT_EQ(titles[n].substr(0, 3), std::to_string(n) + "  ") << titles[n];
  EXPECT_NE(titles[1].find("vfat FAT16 \"SAMPLEFAT16\" 1234-ABCD"), std::string::npos);
  // sfdisk put the logicals after their records, off the 1 MiB boundaries: nothing else is wrong.
  EXPECT_EQ(lines.back().rfind("info    partition-not-mib-aligned: Partitions 5 (sector 113072), "
                               "6 (sector 117232), 7 (sector 121392) start off a 1 MiB boundary",
                               0),
            0u)
      << lines.back();
  // The heading is the last line but one, which leaves room for a single finding. That is what
  // shows the sample has no other.
  EXPECT_EQ(lines[lines.size() - 2], "Findings :");
  // Without other options nothing of the window's report follows.
  EXPECT_EQ(run.text.find("Master Boot Record :"), std::string::npos);
}

TEST(DiskMapCli, MapOfAnUnreadableDiskExitsOne) {
  test::TempDir dir;
  const auto path = (dir.path() / "short.img").string();
  // 100 bytes do not fill one sector of 512, so sector 0 cannot be read whole.
  test::WriteImage(path, std::vector<uint8_t>(100, 0));
  ScopedActiveCatalogue catalogue(DriveCatalogue::FromPaths({path}));
  const ReportRun run = ReportInProcess({"--map"});
  // The failure shows in the exit status, while the map with its finding is still printed.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.text.find("sector-zero-unreadable"), std::string::npos);
  // The catalogue holds one drive, number 0, so asking for drive 3 fails as well.
  EXPECT_EQ(ReportInProcess({"--map", "--drive", "3"}).status, 1);
}

TEST(DiskMapCli, JsonHoldsTheMapAndTheAskedParts) {
  ScopedActiveCatalogue catalogue(DriveCatalogue::FromPaths({test::SampleImagePath()}));
  const ReportRun plain = ReportInProcess({"--json"});
  EXPECT_EQ(plain.status, 0);
  const nlohmann::json doc = nlohmann::json::parse(plain.text);
  EXPECT_EQ(doc.at("format_version"), 1);
  EXPECT_EQ(doc.at("table").at("kind"), "mbr");
  EXPECT_EQ(doc.at("table").at("disk_signature"), 0x5EED0001);
  EXPECT_EQ(doc.at("partitions").size(), 7u);
  // Numbers 1 to 4 belong to the entries of the MBR, so the logicals start at 5, which is index 4
  // here. Its start is the sector that the text report names in its alignment finding.
  EXPECT_EQ(doc.at("partitions")[4].at("scheme"), "logical");
  EXPECT_EQ(doc.at("partitions")[4].at("number"), 5);
  EXPECT_EQ(doc.at("partitions")[4].at("start"), 113072);
  // An MBR disk keeps the gpt member with a null value, while parts that were not asked for,
  // checked next, have no member at all.
  EXPECT_TRUE(doc.at("gpt").is_null());
  EXPECT_FALSE(doc.contains("partition"));
  EXPECT_FALSE(doc.contains("layout"));

  // Each extra option adds its own member to the same document, so one run can be checked for all
  // three.
  const ReportRun asked =
      ReportInProcess({"--json", "--partition", "2", "--layout", "--boot-record"});
  const nlohmann::json parts = nlohmann::json::parse(asked.text);
  EXPECT_EQ(parts.at("partition").at("number"), 2);
  // The same lines as the text report prints for the partition.
  const ReportRun text = ReportInProcess({"--partition", "2"});
  // The JSON lines carry no line ends, so one is added to each before the comparison with the
  // whole text output.
  std::string joined;
  for (const auto& line : parts.at("partition").at("lines"))
    joined += line.get<std::string>() + "\n";
  EXPECT_EQ(joined, text.text);
  EXPECT_FALSE(parts.at("layout").at("system").empty());
  EXPECT_FALSE(parts.at("layout").at("raw").empty());
  EXPECT_EQ(parts.at("boot_record").at("hex").size(), 32u);

  const ReportRun missing = ReportInProcess({"--json", "--drive", "5"});
  // A failed run still prints valid JSON, with an error member, so a caller can parse the output
  // whatever the status.
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(nlohmann::json::parse(missing.text).at("error"), "no drive 5");
}

// An image whose GPT says 4096-byte sectors is mapped in them from the file alone.
TEST(DiskMapCli, GptImageOf4096ByteSectorsIsMappedInThem) {
  test::TempDir dir;
  const auto path = (dir.path() / "large.img").string();
  // No sector size is given to the report; it has to come from the image, as sector_size_origin
  // confirms.
  test::WriteImage(path, test::HostileImageNamed("GPT on 4096-byte sectors").bytes);
  ScopedActiveCatalogue catalogue(DriveCatalogue::FromPaths({path}));
  const nlohmann::json doc = nlohmann::json::parse(ReportInProcess({"--json"}).text);
  EXPECT_EQ(doc.at("sector_size"), 4096);
  EXPECT_EQ(doc.at("sector_size_origin"), "GPT header");
  ASSERT_EQ(doc.at("partitions").size(), 1u);
  // Counted in sectors of 4096 bytes, which puts the partition at byte 163840. In 512-byte sectors
  // the same place would be 320.
  EXPECT_EQ(doc.at("partitions")[0].at("start"), 40);
  // 40 sectors of 4096 bytes are not a whole MiB; nothing else is found.
  ASSERT_EQ(doc.at("findings").size(), 1u);
  EXPECT_EQ(doc.at("findings")[0].at("code"), "partition-not-mib-aligned");
}

TEST(DiskMapWindow, PageFollowsTheDriveOnceShown) {
  // The test keeps its own pointers to the drives, so it can count reads while the form uses them.
  // Their order in the catalogue gives their numbers: gpt is 0 and mbr is 1.
  auto gpt =
      std::make_shared<ScriptedDriveSource>(test::HostileImageNamed("GPT header CRC wrong").bytes);
  auto mbr = std::make_shared<ScriptedDriveSource>(test::ThreePartitionDisk());
  ScopedActiveCatalogue catalogue(test::CatalogueOf({gpt, mbr}));
  MemoryView view;
  MainForm form(view);
  form.FormCreate();
  // Taken after FormCreate, so that reads made while the form starts are not blamed on the disk
  // map.
  const size_t reads_before = gpt->ReadCount();
  // Not read until the page is shown.
  EXPECT_TRUE(view.DiskMapRows().empty());
  EXPECT_EQ(gpt->ReadCount(), reads_before);

  form.ShowDiskMap();
  // The primary GPT header is damaged, yet its partition is listed, with the checksum fault among
  // the findings.
  ASSERT_EQ(view.DiskMapRows().size(), 1u);
  EXPECT_EQ(view.DiskMapTitles().front(), "#");
  // Column 2 holds the start sector.
  EXPECT_EQ(view.DiskMapRows()[0][2], "40");
  EXPECT_EQ(view.PaneAt(PaneId::kDiskMapFields).Line(0).rfind("Partition 1, gpt, type ", 0), 0u);
  const auto& findings = view.PaneAt(PaneId::kDiskMapFindings);
  ASSERT_GT(findings.Count(), 0);
  EXPECT_NE(findings.Line(0).find("gpt-header-crc"), std::string::npos);

  // Setting the number changes the view alone, so the test then calls the change handler itself.
  // The page has been shown by now, so it must follow the drive without another ShowDiskMap.
  view.SetDriveNumber(1);
  form.SpinEdit1Change();
  ASSERT_EQ(view.DiskMapRows().size(), 3u);
  // Rows count from 0, so row 2 is partition 3.
  form.DiskMapRowSelected(2);
  EXPECT_EQ(view.PaneAt(PaneId::kDiskMapFields).Line(0).rfind("Partition 3, primary, type 0Ch", 0),
            0u);
  // The findings are drive 1's now: its NTFS boot record has no backup where it should be.
  EXPECT_NE(view.PaneAt(PaneId::kDiskMapFindings).Line(0).find("backup-boot-differs"),
            std::string::npos);
  // Row 7 is past the three rows. The fields pane must be emptied, not left with the details of
  // partition 3.
  form.DiskMapRowSelected(7);
  EXPECT_EQ(view.PaneAt(PaneId::kDiskMapFields).Count(), 0);
}

}  // namespace
}  // namespace bootlens
