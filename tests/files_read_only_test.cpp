// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "report_run.h"
#include "test_support.h"

namespace bootlens {
namespace {

// Listing and copying files, each run with the interposer that records every open with write
// access: the image is never among them (only the copies under the destinations are) and it
// does not change, also in the child process libtsk runs in.
TEST(FilesReadOnly, ListingAndCopyingNeverOpenTheSourceForWriting) {
  test::TempDir dir;
  const auto image = dir.path() / "disk.img";
  test::CopySparse(test::SampleImagePath(), image);
  struct stat before {};
  ASSERT_EQ(stat(image.c_str(), &before), 0);
  const auto open_log = dir.path() / "write-opens.log";
  const test::ReportShell guarded = test::WriteOpenLoggingShell(dir.path(), open_log);
  std::filesystem::create_directories(dir.path() / "out1");
  std::filesystem::create_directories(dir.path() / "out2");
  for (const std::string args : {"--files p1", "--files p2", "--json --files p3",
                                 "--extract p2 --to out1", "--extract p3 --deleted --to out2"}) {
    const test::ReportRun run = test::Report(args + " '" + image.string() + "'", guarded);
    EXPECT_EQ(run.status, 0) << args << ": " << run.err;
  }
  const auto log = test::ReadFileBytes(open_log);
  const std::string opened_for_writing(log.begin(), log.end());
  EXPECT_EQ(opened_for_writing.find(image.filename().string()), std::string::npos)
      << opened_for_writing;
  EXPECT_TRUE(test::SameFileBytes(image, test::SampleImagePath()));
  struct stat after {};
  ASSERT_EQ(stat(image.c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}

}  // namespace
}  // namespace bootlens
