// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace bootlens {

// The /sys/class/block directory of a device node (following symlinks such as
// /dev/disk/by-id/...); empty when the node is no block device.
std::string SysfsBlockDirectory(const std::string& node);

// The first line of a sysfs attribute, without its line end; nullopt when unreadable.
std::optional<std::string> ReadSysfsText(const std::string& path);

std::optional<uint64_t> ReadSysfsNumber(const std::string& path);

// The sysfs root, "/sys" unless a test points it elsewhere.
std::string SysfsRoot();
void SetSysfsRootForTesting(std::string root);

}  // namespace bootlens
