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

}  // namespace bootlens::test
