// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/options.h"
#include "diskio/drive_catalogue.h"
#include "report_run.h"
#include "test_disk_image.h"
#include "test_support.h"

namespace bootlens {
namespace {

// Runs the report command's --smart option from parsing to printed text. The first test checks the
// option's flag and its usage line, and the second runs the report in process on a blank image,
// through a catalogue made active for the length of the test.
TEST(SmartOption, IsParsedAndListedInTheUsage) {
  const ParsedOptions parsed = ParseReportOptions({"--smart", "disk.img"});
  ASSERT_TRUE(parsed.options);
  EXPECT_TRUE(parsed.options->smart);
  EXPECT_FALSE(ParseReportOptions({"disk.img"}).options->smart);
  EXPECT_NE(ReportUsage().find("  --smart "), std::string::npos);
}

TEST(SmartOption, AppendsTheReportOfTheSelectedDriveAfterTheLogLines) {
  test::TempDir dir;
  const auto image = dir.path() / "blank.img";
  test::WriteZeroImage(image, 1024 * 1024);
  ScopedActiveCatalogue catalogue(DriveCatalogue::FromPaths({image.string()}));

  const std::string plain = test::ReportInProcess({}).text;
  const std::string smart = test::ReportInProcess({"--smart"}).text;
  // With the option, the plain report must come first and unchanged; whatever follows it is the
  // S.M.A.R.T. part.
  ASSERT_TRUE(smart.starts_with(plain));
  const auto report = test::SplitLines(smart.substr(plain.size()));
  ASSERT_EQ(report.size(), 34u);
  EXPECT_EQ(report[0], "S.M.A.R.T.  -  Self-Monitoring, Analysis and Reporting Technology");
  EXPECT_EQ(report[4], " 3 - eFileBackedVirtual");
  EXPECT_EQ(report[5], " 4 - 1048576");
  EXPECT_EQ(report[10], " 9 - ");

  // No such drive.
  const auto missing = test::ReportInProcess({"--smart", "--drive", "1"}).out;
  // The catalogue holds one image, so drive 1 does not exist.
  ASSERT_FALSE(missing.empty());
  EXPECT_EQ(missing.back(), "S.M.A.R.T error:   Interface not opened successfully");
}

}  // namespace
}  // namespace bootlens
