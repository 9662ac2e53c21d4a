// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string_view>

namespace bootlens {

// The storage bus type of a disk from how the kernel attaches it. `device_path` is the
// resolved sysfs path of the disk's block directory, such as
// /sys/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda; its last
// component is the kernel name. `scsi_device_type` is the SCSI peripheral type (0 for a
// disk) and `mmc_card_type` the "type" text of an MMC/SD card ("SD", "MMC" ...).
//
// Loop devices are file-backed virtual disks (15); NVMe namespaces 17; anything below a USB
// port 7; MMC/SD cards 13 or 12; virtio disks 14; libata devices 3 for disks and 2 (ATAPI)
// for the rest; SAS end devices 10; other SCSI hosts 1; everything else 0.
int32_t BusTypeFromSysfsPath(std::string_view device_path, uint8_t scsi_device_type,
                             std::string_view mmc_card_type);

}  // namespace bootlens
