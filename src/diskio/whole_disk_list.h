// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

namespace bootlens {

// The machine's whole disks as device nodes ("/dev/sda" ...), from the kernel's list of block
// devices: no ram, zram, device-mapper, md, optical or floppy devices, and a loop device only
// while it is attached to a file. Ordered by kernel name, alphabetically with numbers compared
// by value, and the letters that number sd, vd, xvd and hd disks counted like numbers:
// hda, loop0, loop1, loop10, mmcblk0, nvme0n1, nvme1n1, sda ... sdz, sdaa, vda, xvda.
std::vector<std::string> ListWholeDisks();

// The ordering rule above, for two kernel names.
bool KernelNameLess(const std::string& a, const std::string& b);

// Whether a /sys/block entry counts as a whole disk by the rules above.
bool IsListedWholeDisk(const std::string& sys_block_dir, const std::string& name);

}  // namespace bootlens
