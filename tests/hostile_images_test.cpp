#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cli/report.h"
#include "diskio/drive_catalogue.h"
#include "hostile_images.h"
#include "test_support.h"

namespace bootlens {
namespace {

// Each hostile image goes through every command of the report, read through the image-file
// backend, and must come back with its lines written. How long that takes is measured by
// the hostile-image benchmark.
TEST(HostileImages, EveryCommandFinishesWithItsLines) {
  test::TempDir dir;
  for (const auto& hostile : test::HostileImages()) {
    const auto path = dir.path() / "hostile.img";
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(hostile.bytes.data()),
                static_cast<std::streamsize>(hostile.bytes.size()));
    }
    ScopedActiveCatalogue catalogue(DriveCatalogue::FromPaths({path.string()}));
    for (int partition = 1; partition <= 4; ++partition) {
      ReportOptions options;
      options.partition = partition;
      options.partition_given = true;
      options.boot_record = true;
      std::ostringstream out;
      std::ostringstream err;
      const int status = RunReport(options, out, err);
      EXPECT_EQ(status, hostile.bytes.size() >= 512 ? 0 : 1) << hostile.name;
      EXPECT_NE(out.str().find("Master Boot Record :"), std::string::npos) << hostile.name;
      EXPECT_NE(out.str().find("\nPartition 4 :"), std::string::npos) << hostile.name;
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
