#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli/options.h"
#include "cli/report.h"
#include "diskio/drive_catalogue.h"
#include "test_disk_image.h"
#include "test_support.h"

namespace bootlens {
namespace {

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

  ReportOptions options;
  std::ostringstream plain_out, smart_out, err;
  RunReport(options, plain_out, err);
  options.smart = true;
  RunReport(options, smart_out, err);

  const std::string plain = plain_out.str();
  const std::string smart = smart_out.str();
  ASSERT_TRUE(smart.starts_with(plain));
  const auto report = test::SplitLines(smart.substr(plain.size()));
  ASSERT_EQ(report.size(), 34u);
  EXPECT_EQ(report[0], "S.M.A.R.T.  -  Self-Monitoring, Analysis and Reporting Technology");
  EXPECT_EQ(report[4], " 3 - eFileBackedVirtual");
  EXPECT_EQ(report[5], " 4 - 1048576");
  EXPECT_EQ(report[10], " 9 - ");

  options.drive = 1;  // no such drive
  std::ostringstream missing_out;
  RunReport(options, missing_out, err);
  const auto missing = test::SplitLines(missing_out.str());
  EXPECT_EQ(missing.back(), "S.M.A.R.T error:   Interface not opened successfully");
}

}  // namespace
}  // namespace bootlens
