// SPDX-License-Identifier: Apache-2.0
#include "tool_made_disks.h"

#include <gtest/gtest.h>

#include <fstream>

#include "test_disk_image.h"
#include "test_support.h"

namespace bootlens::test {

std::filesystem::path SfdiskImage(const std::filesystem::path& path, int mib,
                                  const std::string& script) {
  const auto script_file = path.string() + ".sfdisk";
  std::ofstream(script_file) << script;
  WriteZeroImage(path, static_cast<uintmax_t>(mib) << 20);
  const std::string sfdisk =
      std::filesystem::exists("/usr/sbin/sfdisk") ? "/usr/sbin/sfdisk" : "sfdisk";
  // An image file has no partition nodes for the kernel to read anew, and sfdisk waits a
  // quarter of a second before it asks.
  std::string output;
  EXPECT_EQ(RunCommand(sfdisk + " --quiet --no-tell-kernel '" + path.string() + "' < '" +
                           script_file + "'",
                       &output),
            0)
      << output;
  return path;
}

void FormatPartition(const std::filesystem::path& image, uint64_t start, uint64_t sectors,
                     const std::string& mkfs, uint32_t sector_size) {
  const auto part = image.string() + ".part";
  std::filesystem::remove(part);
  WriteZeroImage(part, sectors * sector_size);
  std::string output;
  ASSERT_EQ(RunCommand(mkfs + " '" + part + "'", &output), 0) << mkfs << ": " << output;
  // conv=sparse keeps the image's holes where the file system left zeros.
  ASSERT_EQ(RunCommand("dd if='" + part + "' of='" + image.string() +
                           "' bs=64K seek=" + std::to_string(start * sector_size) +
                           " oflag=seek_bytes conv=notrunc,sparse status=none",
                       &output),
            0)
      << output;
  std::filesystem::remove(part);
}

const std::vector<uint8_t>& SfdiskLogicalsDiskBytes() {
  static const std::vector<uint8_t> bytes = [] {
    TempDir dir;
    return ReadFileBytes(SfdiskImage(dir.path() / "logicals.img", 64, kSfdiskLogicalsScript));
  }();
  return bytes;
}

}  // namespace bootlens::test
