// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "diskio/drive_catalogue.h"
#include "hostile_images.h"
#include "report_run.h"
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
  for (const char* name : {"self-linked chain", "chain of 10000 records"}) {
    const test::HostileImage hostile = test::HostileImageNamed(name);
    auto drive = std::make_shared<ScriptedDriveSource>(hostile.bytes);
    ScopedActiveCatalogue catalogue(test::CatalogueOf({drive}));
    const test::ReportRun run = test::ReportInProcess({});
    EXPECT_NE(run.text.find("-- Chain walk stopped: "), std::string::npos) << hostile.name;
    EXPECT_LE(drive->ReadCount(), 1005u) << hostile.name;
  }
}

}  // namespace
}  // namespace bootlens
