// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>

namespace bootlens {

// The kernel's name of partition `number` of the whole-disk node `disk_node`: "sda" gives
// "sda5", and a name ending in a digit takes a "p" first ("nvme0n1p2", "mmcblk0p1",
// "loop0p1"). The directory part of the node is left off.
std::string PartitionDeviceName(const std::string& disk_node, uint32_t number);

}  // namespace bootlens
