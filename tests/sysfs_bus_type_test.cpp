// SPDX-License-Identifier: Apache-2.0
#include "devicecmd/sysfs_bus_type.h"

#include <gtest/gtest.h>

namespace bootlens {
namespace {

// Several rows differ in one detail that must decide the result. The virtio2 disk also has SCSI
// host and target directories, yet gets 14 like the plain virtio disk. The usb2 path gives 7
// although it too ends in a SCSI address. Under virtual/block, loop7 gives 15 but dm-0 gives 0.
TEST(SysfsBusType, HowTheKernelAttachesTheDisk) {
  struct Case {
    const char* path;
    // Both ata rows share the same kind of path; type 0 gives 3 and type 5 gives 2.
    uint8_t scsi_type;
    // The two mmc_host rows are told apart by this text: SD gives 12, MMC gives 13.
    const char* mmc_type;
    // 0 is expected where no known attachment is recognised, as for xvda.
    int32_t bus_type;
  } cases[] = {
      {"/sys/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda", 0, "", 3},
      {"/sys/devices/pci0000:00/0000:00:1f.2/ata2/host1/target1:0:0/1:0:0:0/block/sr0", 5, "", 2},
      {"/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/"
       "block/sdb",
       0, "", 7},
      {"/sys/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1", 0, "", 17},
      {"/sys/devices/virtual/nvme-subsystem/nvme-subsys0/nvme0n1", 0, "", 17},
      {"/sys/devices/pci0000:00/0000:00:02.0/virtio1/block/vda", 0, "", 14},
      {"/sys/devices/pci0000:00/0000:00:03.0/virtio2/host2/target2:0:0/2:0:0:0/block/sda", 0, "",
       14},
      {"/sys/devices/pci0000:00/0000:00:01.0/0000:01:00.0/host0/port-0:0/end_device-0:0/"
       "target0:0:0/0:0:0:0/block/sdc",
       0, "", 10},
      {"/sys/devices/pci0000:00/0000:00:01.0/0000:02:00.0/host3/target3:2:0/3:2:0:0/block/sdd", 0,
       "", 1},
      {"/sys/devices/platform/fe320000.mmc/mmc_host/mmc1/mmc1:aaaa/block/mmcblk1", 0, "SD", 12},
      {"/sys/devices/platform/fe310000.mmc/mmc_host/mmc0/mmc0:0001/block/mmcblk0", 0, "MMC", 13},
      {"/sys/devices/virtual/block/loop7", 0, "", 15},
      {"/sys/devices/virtual/block/dm-0", 0, "", 0},
      {"/sys/devices/vbd-51712/block/xvda", 0, "", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BusTypeFromSysfsPath(c.path, c.scsi_type, c.mmc_type), c.bus_type) << c.path;
}

}  // namespace
}  // namespace bootlens
