// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "layout/blkid_drive_layout.h"
#include "report_run.h"
#include "test_support.h"
#include "tool_made_disks.h"

namespace bootlens {
namespace {

using test::Report;
using test::ReportRun;

// Runs the report program in a fresh temporary folder per test and checks its layout panes, its
// log file and its help text. Each run's working folder is that temporary folder, because the log
// file lands where the program runs; listing the folder afterwards shows exactly what a run left
// behind. The layout test derives one pane from the other, so neither needs fixed values here,
// while the log tests rebuild the expected file from the captured output lines.
std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

TEST(ReportLayoutCli, BothPanesUnderTheirHeadingsAgreeForAnSfdiskImage) {
  if (!test::HaveTool("sfdisk"))
    GTEST_SKIP() << "sfdisk is not installed";
  test::TempDir dir;
  const auto image =
      test::SfdiskImage(dir.path() / "logicals.img", 64, test::kSfdiskLogicalsScript);
  const ReportRun run = Report("--layout '" + image.string() + "'", {.folder = dir.path()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const auto& lines = run.out;
  const auto system = std::find(lines.begin(), lines.end(),
                                "Partition Table as the system reports it (libblkid) :");
  const auto raw = std::find(lines.begin(), lines.end(),
                             "EXPERIMENTAL:    Self retrieved by RAWREADING sectors :");
  ASSERT_NE(system, lines.end());
  ASSERT_NE(raw, lines.end());
  EXPECT_EQ(*(system - 1), "");
  // Under the system's heading, one line names what libblkid does not report.
  ASSERT_NE(system + 1, raw);
  EXPECT_EQ(*(system + 1), kBlkidUnreportedFields);
  // The pane starts two lines after its heading, past the line of unreported fields, and stops
  // before the last line ahead of the raw heading, so only lines with a raw counterpart are
  // compared.
  const std::vector<std::string> system_pane(system + 2, raw - 1);
  const std::vector<std::string> raw_pane(raw + 1, lines.end());
  // Two lines come first, then eight for each of 16 entries, 130 in all; the index arithmetic
  // below relies on this.
  ASSERT_EQ(raw_pane.size(), 2u + 8 * 16);
  EXPECT_EQ(raw_pane[0], "PartitionCount  = 16");
  // The raw view as the system shows it: links and logical HiddenSectors zero.
  std::vector<std::string> expected = raw_pane;
  for (size_t entry = 4; entry < 16; ++entry) {
    const size_t first = 2 + 8 * entry + 1;
    for (size_t line = first; line < first + 7; ++line) {
      std::string& text = expected[line];
      const bool hidden = line == first + 2;
      // Entries 4, 8 and 12 are the logical partitions and lose only HiddenSectors; the three
      // entries after each have all seven values zeroed.
      if (entry % 4 == 0 && !hidden)
        continue;
      text = text.substr(0, 22) + (line < first + 3 ? "00000000h" : "0");
    }
  }
  EXPECT_EQ(system_pane, expected);
}

TEST(ReportLogCli, WritesTheLinesItPrintsAsTheLogFile) {
  test::TempDir dir;
  const ReportRun run =
      Report("--log --comment 'x' '" + test::SampleImagePath() + "'", {.folder = dir.path()});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto names = FolderNames(dir.path());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].rfind("10 MB Date", 0), 0u) << names[0];
  EXPECT_EQ(run.err, "LOG-File created !\nLog file: " + names[0] + "\n");

  std::string expected;
  // Captured lines carry no line end, so CRLF is added to each, the last one included.
  for (const auto& line : run.out)
    expected += line + "\r\n";
  const auto bytes = test::ReadFileBytes(dir.path() / names[0]);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
  EXPECT_EQ(expected.substr(0, 3), "x\r\n");  // no byte-order mark before the comment
}

TEST(ReportLogCli, AWriteCutShortLeavesNothingAndExitsOne) {
  test::TempDir dir;
  // Files may not grow past 1 KiB, as on a full disk; the signal is ignored so writes fail.
  const ReportRun run = Report("--log '" + test::SampleImagePath() + "'",
                               {.folder = dir.path(), .setup = "trap '' XFSZ; ulimit -f 1;"});
  EXPECT_EQ(run.status, 1);
  // A search from position 0 that must return 0 is a prefix test, which leaves the varying rest of
  // the file name open.
  EXPECT_EQ(run.err.rfind("LOG-File not created !\n" + dir.path().string() + "/10 MB Date", 0), 0u)
      << run.err;
  // With the signal ignored, a write past the limit returns an error the program can report
  // instead of killing it.
  EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
  EXPECT_TRUE(FolderNames(dir.path()).empty());
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(run.out.front(), "");  // the report is printed all the same
}

TEST(ReportLayoutLogCli, UsageNamesBothOptions) {
  test::TempDir dir;
  const ReportRun run = Report("--help", {.folder = dir.path()});
  EXPECT_NE(run.text.find("  --layout  "), std::string::npos);
  EXPECT_NE(run.text.find("  --log  "), std::string::npos);
}

}  // namespace
}  // namespace bootlens
