// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "report_run.h"
#include "test_support.h"

namespace bootlens {
namespace {

// Every command of the report, each run with an interposer that records any open with
// write access: the image must never be among them, and must not change.
TEST(ReadOnly, NoCommandOpensTheSourceForWriting) {
  test::TempDir dir;
  const auto image = dir.path() / "disk.img";
  // The commands run on a copy, which is compared with the sample at the end.
  test::CopySparse(test::SampleImagePath(), image);
  struct stat before {};
  ASSERT_EQ(stat(image.c_str(), &before), 0);

  const auto open_log = dir.path() / "write-opens.log";
  // Each command below must be run through this shell; without it the interposer is not loaded and
  // nothing would be logged.
  const test::ReportShell guarded = test::WriteOpenLoggingShell(dir.path(), open_log);
  // The empty string stands for the plain report with no options.
  const std::vector<std::string> commands = {"--list",
                                             "--scan",
                                             "--scan --deep --json",
                                             "",
                                             "--partition 1 --boot-record",
                                             "--partition 2 --boot-record",
                                             "--partition 3 --boot-record",
                                             "--partition 4 --boot-record",
                                             "--drive 1",
                                             "--layout",
                                             "--log --comment x",
                                             "--smart",
                                             "--health",
                                             "--map",
                                             "--boot",
                                             "--json --boot",
                                             "--json --partition 4 --layout"};
  for (const auto& args : commands) {
    const test::ReportRun run = test::Report(args + " '" + image.string() + "'", guarded);
    // With a single image the only drive is 0, so "--drive 1" may fail. It stays in the list
    // because the error path must not open the image for writing either.
    EXPECT_TRUE(run.status == 0 || args == "--drive 1") << args << ": " << run.err;
  }

  const auto log = test::ReadFileBytes(open_log);
  const std::string opened_for_writing(log.begin(), log.end());
  // Only the file name is searched for, so an open through a differently spelled path is found
  // too. Other files opened for writing do not fail the test.
  EXPECT_EQ(opened_for_writing.find(image.filename().string()), std::string::npos)
      << opened_for_writing;
  EXPECT_TRUE(test::SameFileBytes(image, test::SampleImagePath()));
  struct stat after {};
  ASSERT_EQ(stat(image.c_str(), &after), 0);
  // The time stamp shows a write that put the same bytes back, which the comparison of contents
  // cannot see.
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// The interposer itself notices a write open, so that the test above cannot pass blind.
TEST(ReadOnly, InterposerSeesWriteOpens) {
  test::TempDir dir;
  const auto open_log = dir.path() / "write-opens.log";
  std::string output;
  // The redirection makes the inner sh open "written" for writing while the interposer is
  // preloaded into it. The path is in double quotes because the single quotes already enclose the
  // whole script.
  ASSERT_EQ(test::RunCommand("BOOTLENS_OPEN_LOG='" + open_log.string() + "' LD_PRELOAD='" +
                                 BOOTLENS_OPEN_GUARD + "' sh -c 'echo x > \"" +
                                 (dir.path() / "written").string() + "\"'",
                             &output),
            0)
      << output;
  const auto log = test::ReadFileBytes(open_log);
  // Finding the name proves that both the preloading and the log path work.
  EXPECT_NE(std::string(log.begin(), log.end()).find("written"), std::string::npos);
}

}  // namespace
}  // namespace bootlens
