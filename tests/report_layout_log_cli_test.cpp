#include <gtest/gtest.h>

#include <fstream>

#include "layout/blkid_drive_layout.h"
#include "test_support.h"
#include "tool_made_disks.h"

namespace bootlens {
namespace {

struct CliRun {
  int status;
  std::string out;
  std::string err;
};

// Runs bootlens-report in `folder` through `sh`, after `shell_setup`.
CliRun ReportIn(const std::filesystem::path& folder, const std::string& args,
                const std::string& shell_setup = "") {
  test::TempDir scratch;
  const auto err_file = scratch.path() / "stderr";
  CliRun run;
  run.status = test::RunCommand("cd '" + folder.string() + "' && { " + shell_setup + " " +
                                    BOOTLENS_REPORT_BINARY + " " + args + " 2>'" +
                                    err_file.string() + "'; }",
                                &run.out);
  const auto err = test::ReadFileBytes(err_file);
  run.err.assign(err.begin(), err.end());
  return run;
}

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
  const CliRun run = ReportIn(dir.path(), "--layout '" + image.string() + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const auto lines = test::SplitLines(run.out);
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
  const std::vector<std::string> system_pane(system + 2, raw - 1);
  const std::vector<std::string> raw_pane(raw + 1, lines.end());
  ASSERT_EQ(raw_pane.size(), 2u + 8 * 16);
  EXPECT_EQ(raw_pane[0], "PartitionCount  = 16");
  // The raw view as the system shows it: links and logical HiddenSectors zero.
  std::vector<std::string> expected = raw_pane;
  for (size_t entry = 4; entry < 16; ++entry) {
    const size_t first = 2 + 8 * entry + 1;
    for (size_t line = first; line < first + 7; ++line) {
      std::string& text = expected[line];
      const bool hidden = line == first + 2;
      if (entry % 4 == 0 && !hidden)
        continue;
      text = text.substr(0, 22) + (line < first + 3 ? "00000000h" : "0");
    }
  }
  EXPECT_EQ(system_pane, expected);
}

TEST(ReportLogCli, WritesTheLinesItPrintsAsTheLogFile) {
  test::TempDir dir;
  const CliRun run = ReportIn(dir.path(), "--log --comment 'x' '" + test::SampleImagePath() + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto names = FolderNames(dir.path());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].rfind("10 MB Date", 0), 0u) << names[0];
  EXPECT_EQ(run.err, "LOG-File created !\nLog file: " + names[0] + "\n");

  std::string expected;
  for (const auto& line : test::SplitLines(run.out))
    expected += line + "\r\n";
  const auto bytes = test::ReadFileBytes(dir.path() / names[0]);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
  EXPECT_EQ(expected.substr(0, 3), "x\r\n");  // no byte-order mark before the comment
}

TEST(ReportLogCli, AWriteCutShortLeavesNothingAndExitsOne) {
  test::TempDir dir;
  // Files may not grow past 1 KiB, as on a full disk; the signal is ignored so writes fail.
  const CliRun run =
      ReportIn(dir.path(), "--log '" + test::SampleImagePath() + "'", "trap '' XFSZ; ulimit -f 1;");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("LOG-File not created !\n" + dir.path().string() + "/10 MB Date", 0), 0u)
      << run.err;
  EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
  EXPECT_TRUE(FolderNames(dir.path()).empty());
  EXPECT_EQ(test::SplitLines(run.out).front(), "");  // the report is printed all the same
}

TEST(ReportLayoutLogCli, UsageNamesBothOptions) {
  test::TempDir dir;
  const CliRun run = ReportIn(dir.path(), "--help");
  EXPECT_NE(run.out.find("  --layout  "), std::string::npos);
  EXPECT_NE(run.out.find("  --log  "), std::string::npos);
}

}  // namespace
}  // namespace bootlens
