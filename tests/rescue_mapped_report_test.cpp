// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "report_run.h"
#include "test_support.h"

namespace bootlens {
namespace {

using test::Report;
using test::ReportRun;

// The sample disk as ddrescue would have left it: every byte present in the image, but the map
// says which of them were never rescued. Sector 2048 is partition 1's FAT16 boot sector,
// 22528 partition 2's NTFS boot sector, 43008 partition 3's FAT32 boot sector.
class RescueMappedReport : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = (dir_.path() / "disk.img").string();
    test::CopySparse(test::SampleImagePath(), image_);
  }

  // A mapfile of the sample's 64 MiB with `blocks` ("pos size status" lines) in between
  // rescued stretches.
  std::string Map(const std::string& name, const std::string& text) {
    const std::string path = (dir_.path() / name).string();
    std::ofstream(path) << text;
    return path;
  }

  ReportRun Run(const std::string& args, const std::string& map) {
    return Report(args + " --mapfile '" + map + "' '" + image_ + "'");
  }

  test::TempDir dir_;
  std::string image_;
};

constexpr const char* kMap =
    "# Mapfile. Created by GNU ddrescue version 1.27\n"
    "# current_pos  current_status  current_pass\n"
    "0x00B00000     -               1\n"
    "#      pos        size  status\n"
    "0x00000000  0x00100000  +\n"   // up to sector 2048
    "0x00100000  0x00000200  -\n"   // sector 2048: bad
    "0x00100200  0x009FFE00  +\n"   // to 22528
    "0x00B00000  0x00000200  ?\n"   // sector 22528: never tried
    "0x00B00200  0x034FFE00  +\n";  // the rest, 64 MiB in all

TEST_F(RescueMappedReport, UnrescuedSectorsAreUnreadableInEveryCommand) {
  const std::string map = Map("disk.map", kMap);
  const std::string bad = "not rescued (ddrescue: bad sector)";
  const std::string never = "not rescued (ddrescue: never tried)";
  struct Case {
    std::string args;
    int status;
    std::vector<std::string> in_out;      // texts standard output must hold
    std::vector<std::string> not_in_out;  // and must not: the image's bytes there
    std::string in_err;
  } cases[] = {
      {"--map",
       1,
       {"Rescue map  : " + map + " (GNU ddrescue), 2 sectors not rescued, read as unreadable", bad,
        never},
       {"SAMPLEFAT16", "SAMPLENTFS"},
       "2 sectors could not be read, the first at sector 2048: " + bad},
      {"--sector 2048", 1, {bad}, {"mkfs.fat"}, "sector 2048"},
      {"--sector 22527 --count 3", 1, {never}, {"NTFS    "}, "sector 22528"},
      {"--boot", 1, {bad}, {"partition 1 (sector 2048): mkfs.fat"}, ""},
      {"--scan", 0, {"2048", "22528"}, {"SAMPLEFAT16"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ReportRun run = Run(c.args, map);
    EXPECT_EQ(run.status, c.status) << run.err;
    for (const std::string& text : c.in_out)
      EXPECT_NE(run.text.find(text), std::string::npos) << text << "\n" << run.text;
    for (const std::string& text : c.not_in_out)
      EXPECT_EQ(run.text.find(text), std::string::npos) << text << "\n" << run.text;
    EXPECT_NE(run.err.find(c.in_err), std::string::npos) << run.err;
  }
  // The report's own lines name the partition's boot record as never rescued, on stderr too.
  const ReportRun plain = Run("--partition 1", map);
  EXPECT_TRUE(test::HasLine(plain.out, "Boot record unreadable at sector 2048: " + bad))
      << plain.text;
  EXPECT_NE(plain.err.find("at sector 2048 could not be read: " + bad), std::string::npos)
      << plain.err;

  // What the map calls rescued reads as ever: partition 3's FAT32 is decoded.
  const ReportRun map_run = Run("--map", map);
  EXPECT_NE(map_run.text.find("SAMPLEFAT32"), std::string::npos);

  const ReportRun json_run = Run("--json", map);
  const auto document = nlohmann::json::parse(json_run.text, nullptr, false);
  ASSERT_FALSE(document.is_discarded());
  EXPECT_EQ(document["source"]["mapfile"], map);
  EXPECT_EQ(document["source"]["not_rescued_sectors"], 2);
}

TEST_F(RescueMappedReport, MapsThatDoNotFitAreRefused) {
  struct Case {
    std::string name;
    std::string text;
    std::string error;
  } cases[] = {
      {"bad-line.map", "0 ? 1\n0 0x4000000 +\nnonsense\n", "bad-line.map line 3: "},
      {"small.map", "0 ? 1\n0 0x100000 +\n", "covers 1048576 bytes, but "},
      {"large.map", "0 ? 1\n0 0x8000000 +\n", "covers 134217728 bytes"},
      {"overlap.map", "0 ? 1\n0 0x2000000 +\n0x1000000 0x3000000 -\n",
       "overlap.map line 3: the block overlaps the one above it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReportRun run = Run("--map", Map(c.name, c.text));
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.empty());
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
  const ReportRun missing = Run("--map", (dir_.path() / "missing.map").string());
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("missing.map: cannot be read"), std::string::npos) << missing.err;
  const ReportRun no_path = Report("--map --mapfile x.map");
  EXPECT_EQ(no_path.status, 2);
}

// A map made by ddrescuelog from a list of bad sectors of the sample.
TEST_F(RescueMappedReport, MapMadeByDdrescuelog) {
  if (!test::HaveTool("ddrescuelog"))
    GTEST_SKIP() << "ddrescuelog (gddrescue) is not installed";
  const std::string map = (dir_.path() / "made.map").string();
  const std::string command =
      "printf '43008\\n' | ddrescuelog -b 512 -s 67108864 "
      "--create-mapfile=-+ '" +
      map + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const ReportRun run = Run("--map", map);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.text.find("SAMPLEFAT32"), std::string::npos);
  EXPECT_NE(run.text.find("SAMPLEFAT16"), std::string::npos);
  EXPECT_NE(run.err.find("the first at sector 43008: not rescued (ddrescue: bad sector)"),
            std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace bootlens
