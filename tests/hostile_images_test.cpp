#include <gtest/gtest.h>

#include <sstream>

#include "cli/report.h"
#include "diskio/drive_catalogue.h"
#include "hostile_images.h"
#include "test_disk_image.h"
#include "test_support.h"

namespace bootlens {
namespace {

// Each hostile image goes through every command of the report, read through the image-file
// backend, and must come back with its lines written. How long that takes is measured by
// the hostile-image benchmark.
TEST(HostileImages, EveryCommandFinishesWithItsLines) {
  test::TempDir dir;
  for (const auto& hostile : test::HostileImages()) {
    const auto path = (dir.path() / "hostile.img").string();
    test::WriteImage(path, hostile.bytes);
    ScopedActiveCatalogue catalogue(DriveCatalogue::FromPaths({path}));
    const auto outcomes = test::RunEveryPartitionReport();
    ASSERT_EQ(outcomes.size(), 4u);
    for (const auto& outcome : outcomes) {
      EXPECT_EQ(outcome.status, hostile.bytes.size() >= 512 ? 0 : 1) << hostile.name;
      EXPECT_NE(outcome.out.find("Master Boot Record :"), std::string::npos) << hostile.name;
      EXPECT_NE(outcome.out.find("\nPartition 4 :"), std::string::npos) << hostile.name;
    }
  }
}

TEST(HostileImages, EndlessChainsAreCutShort) {
  for (const auto& hostile : test::HostileImages()) {
    if (hostile.name != "self-linked chain" && hostile.name != "chain of 10000 records")
      continue;
    auto drive = std::make_shared<ScriptedDriveSource>(hostile.bytes);
    ScopedActiveCatalogue catalogue(test::CatalogueOf({drive}));
    ReportOptions options;
    std::ostringstream out;
    std::ostringstream err;
    RunReport(options, out, err);
    EXPECT_NE(out.str().find("-- Chain walk stopped: "), std::string::npos) << hostile.name;
    EXPECT_LE(drive->ReadCount(), 1005u) << hostile.name;
  }
}

}  // namespace
}  // namespace bootlens
