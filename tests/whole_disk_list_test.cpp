// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "diskio/whole_disk_list.h"
#include "oscommon/sysfs.h"
#include "test_support.h"

namespace bootlens {
namespace {

// Checks how kernel device names sort and which block devices count as whole disks. The sort test
// expects loop2 before loop10 and sdz before sdaa, where plain string order would reverse both.
// The listing test builds a sysfs tree in a temporary directory and points the library at it.
TEST(WholeDiskList, KernelNamesSortWithNumbersAndDiskLettersByValue) {
  std::vector<std::string> names = {"nvme1n1", "sdaa", "loop10", "sdb",     "vda",     "loop2",
                                    "nvme0n1", "sda",  "sdz",    "mmcblk0", "nvme0n10"};
  std::sort(names.begin(), names.end(), KernelNameLess);
  EXPECT_EQ(names, (std::vector<std::string>{"loop2", "loop10", "mmcblk0", "nvme0n1", "nvme0n10",
                                             "nvme1n1", "sda", "sdb", "sdz", "sdaa", "vda"}));
}

TEST(WholeDiskList, LeavesOutVirtualAndUnattachedDevices) {
  test::TempDir sys;
  const auto block = sys.path() / "block";
  for (const char* name :
       {"sda", "nvme0n1", "ram0", "zram0", "dm-0", "md127", "sr0", "fd0", "loop0", "loop1"}) {
    std::filesystem::create_directories(block / name);
  }
  // Only loop1 gets a backing file, so it is listed and loop0 is not.
  std::filesystem::create_directories(block / "loop1" / "loop");
  std::ofstream(block / "loop1" / "loop" / "backing_file") << "/tmp/disk.img\n";
  SetSysfsRootForTesting(sys.path().string());
  const auto disks = ListWholeDisks();
  // The root outlives this test, so it is put back before the temporary tree goes.
  SetSysfsRootForTesting("/sys");
  EXPECT_EQ(disks, (std::vector<std::string>{"/dev/loop1", "/dev/nvme0n1", "/dev/sda"}));
}

}  // namespace
}  // namespace bootlens
