#pragma once

#include <string>
#include <vector>

namespace bootlens {

// The machine's whole disks as device nodes ("/dev/sda" ...), from the kernel's list of block
// devices: no ram, zram, device-mapper, md, optical or floppy devices, and a loop device only
// while it is attached to a file. Ordered by kernel name: letter runs shorter first, then
// alphabetically; digit runs by value (sda ... sdz, sdaa, vda, loop0, loop1, nvme0n1,
// nvme1n1, mmcblk0).
std::vector<std::string> ListWholeDisks();

// The ordering rule above, for two kernel names.
bool KernelNameLess(const std::string& a, const std::string& b);

// Whether a /sys/block entry counts as a whole disk by the rules above.
bool IsListedWholeDisk(const std::string& sys_block_dir, const std::string& name);

}  // namespace bootlens
