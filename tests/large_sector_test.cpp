// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "diskio/disk_context.h"
#include "diskio/image_file_source.h"
#include "layout/blkid_drive_layout.h"
#include "report_run.h"
#include "test_disk_image.h"
#include "test_support.h"

namespace bootlens {
namespace {

// Disks with 4096-byte logical sectors: every sector address must count in them.

using test::Report;
using test::ReportRun;

// A 128 MiB image partitioned by fdisk in 4096-byte sectors: a 32 MiB FAT32 partition made by
// mkfs.fat at LBA 256, and an extended partition (0Fh) holding two 8 MiB logical partitions.
// Empty path when a tool is missing.
std::filesystem::path LargeSectorImage(const test::TempDir& dir) {
  if (!test::HaveTool("fdisk") || !test::HaveTool("mkfs.fat"))
    return {};
  const auto image = dir.path() / "4kn.img";
  test::WriteZeroImage(image, 128 << 20);
  std::string output;
  // fdisk makes the extended partition 05h; the byte is then set to 0Fh (LBA), the type the
  // partition page walks.
  const std::string fdisk_input =
      "o\\nn\\np\\n1\\n\\n+32M\\nt\\nc\\nn\\ne\\n2\\n\\n\\nn\\n\\n+8M\\nn\\n\\n+8M\\nw\\n";
  EXPECT_EQ(
      test::RunCommand("printf '" + fdisk_input + "' | fdisk -b 4096 '" + image.string() + "' 2>&1",
                       &output),
      0)
      << output;
  EXPECT_EQ(test::RunCommand("printf '\\017' | dd of='" + image.string() +
                             "' bs=1 seek=466 conv=notrunc status=none"),
            0);
  EXPECT_EQ(test::RunCommand("mkfs.fat -F 32 -S 4096 --offset 256 -h 256 -i 1234ABCD -n K4LABEL '" +
                                 image.string() + "' 32768 2>&1",
                             &output),
            0)
      << output;
  return image;
}

// What the report must show of the disk above, however its sector size became known.
void ExpectReadIn4096ByteSectors(const ReportRun& run) {
  ASSERT_EQ(run.status, 0) << run.err;
  const auto& out = run.out;
  EXPECT_TRUE(test::HasLine(out, "LBA Size        = 32 MiB"));
  EXPECT_TRUE(test::HasLine(out, "BytesPerSec          = 4096\t( 1000h )"));
  EXPECT_TRUE(test::HasLine(out, "SerialNumber         = 305441741\t( 1234ABCDh )"));
  EXPECT_TRUE(test::HasLine(out, "VolumeName           = K4LABEL    "));
  EXPECT_TRUE(test::HasLine(out, "BootSignature        = AA55"));
  // Both layout views place partition 1 at 1 MiB, counted in 512-byte units.
  EXPECT_EQ(test::LinesStartingWith(out, "StartingOffsetSect  = 00000800h").size(), 2u);
  const auto system =
      std::find(out.begin(), out.end(), "Partition Table as the system reports it (libblkid) :");
  ASSERT_NE(system, out.end());
  ASSERT_NE(system + 1, out.end());
  EXPECT_EQ(*(system + 2), "PartitionCount  = 12");
}

void ExpectChainOfTwoLogicals(const ReportRun& run) {
  ASSERT_EQ(run.status, 0) << run.err;
  const auto tables = test::LinesStartingWith(run.out, "-- PartitionTable ");
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables[0], "-- PartitionTable 0 = current partition --");
  EXPECT_EQ(tables[1], "-- PartitionTable 1 = current partition --");
  EXPECT_EQ(tables[2], "-- PartitionTable  END --");
  // Both logical partitions are Linux partitions of 2048 sectors (8 MiB).
  EXPECT_EQ(test::LinesStartingWith(run.out, "PartitionType        = Linux").size(), 2u);
  EXPECT_EQ(test::LinesStartingWith(run.out, "dLbaSize             = 2048\t").size(), 2u);
}

// The image above, made once for the suite: every test only reads it.
class LargeSectors : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    image_ = LargeSectorImage(*dir_);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (image_.empty())
      GTEST_SKIP() << "fdisk or mkfs.fat is not installed";
  }

  static test::TempDir* dir_;
  static std::filesystem::path image_;
};

test::TempDir* LargeSectors::dir_ = nullptr;
std::filesystem::path LargeSectors::image_;

TEST_F(LargeSectors, ImageWithTheSectorSizeOption) {
  const auto& image = image_;
  const std::string path = "'" + image.string() + "'";
  const ReportRun run = Report("--sector-size 4096 --partition 1 --layout " + path);
  ExpectReadIn4096ByteSectors(run);
  EXPECT_EQ(run.err,
            "bootlens-report: " + image.string() + ": 4096-byte sectors (--sector-size)\n");
  ExpectChainOfTwoLogicals(Report("--sector-size 4096 --partition 2 " + path));

  // Read in 512-byte sectors, as told, the boot record is not where partition 1 starts.
  const ReportRun small = Report("--sector-size 512 --partition 1 " + path);
  EXPECT_FALSE(test::HasLine(small.out, "BytesPerSec          = 4096\t( 1000h )"));
  EXPECT_TRUE(test::HasLine(small.out, "LBA Size        = 4 MiB"));
  EXPECT_EQ(small.err, "");
}

TEST_F(LargeSectors, ImageSaysItsSectorSizeOfItself) {
  const auto& image = image_;
  const ReportRun run = Report("--partition 1 --layout '" + image.string() + "'");
  ExpectReadIn4096ByteSectors(run);
  EXPECT_EQ(run.err, "bootlens-report: " + image.string() + ": 4096-byte sectors (boot record)\n");

  // A GPT header in sector 1 of 4096-byte sectors, and none at byte 512.
  test::TempDir dir;
  const auto gpt = dir.path() / "gpt-4kn.img";
  test::WriteZeroImage(gpt, 16 << 20);
  std::string output;
  ASSERT_EQ(test::RunCommand(
                "printf 'g\\nn\\n1\\n\\n+4M\\nw\\n' | fdisk -b 4096 '" + gpt.string() + "' 2>&1",
                &output),
            0)
      << output;
  const DiskContext disk = MakeDiskContext(std::make_shared<ImageFileSource>(gpt.string()));
  EXPECT_EQ(disk.logical_sector_size, 4096u);
  EXPECT_EQ(disk.sector_size_origin, SectorSizeOrigin::kImageGpt);
  EXPECT_EQ(disk.SectorCount(), 4096u);
  const DiskContext told =
      MakeDiskContext(std::make_shared<ImageFileSource>(gpt.string()), uint32_t{512});
  EXPECT_EQ(told.logical_sector_size, 512u);
  EXPECT_EQ(told.sector_size_origin, SectorSizeOrigin::kOption);

  // The sample disk has 512-byte sectors and says nothing else.
  const DiskContext sample =
      MakeDiskContext(std::make_shared<ImageFileSource>(test::SampleImagePath()));
  EXPECT_EQ(sample.logical_sector_size, 512u);
  EXPECT_EQ(sample.sector_size_origin, SectorSizeOrigin::kDefault);
}

TEST_F(LargeSectors, LoopDeviceReportsItsOwnSectorSize) {
  const auto& image = image_;
  std::string loop;
  if (test::RunCommand("losetup -r -f --show --sector-size 4096 '" + image.string() + "' 2>&1",
                       &loop) != 0) {
    GTEST_SKIP() << "no loop device can be attached here: " << loop;
  }
  while (!loop.empty() && loop.back() == '\n')
    loop.pop_back();
  // The option is for images: the device's own sector size wins.
  const ReportRun run = Report("--sector-size 512 --partition 1 --layout " + loop);
  const ReportRun chain = Report("--partition 2 " + loop);
  test::RunCommand("losetup -d " + loop);
  ExpectReadIn4096ByteSectors(run);
  EXPECT_EQ(run.err, "bootlens-report: " + loop + ": 4096-byte sectors (device)\n");
  ExpectChainOfTwoLogicals(chain);
}

}  // namespace
}  // namespace bootlens
