// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <vector>

#include "boot/boot_analysis.h"
#include "diskio/disk_context.h"
#include "diskmap/disk_map.h"

namespace bootlens {

// GPT partition type GUIDs the boot chains look for.
inline constexpr const char* kBiosBootType = "21686148-6449-6e6f-744e-656564454649";
inline constexpr const char* kEspType = "c12a7328-f81f-11d2-ba4b-00a0c93ec93b";

// Whether the disk's partitions are a GPT's (alone or beside a hybrid MBR).
inline bool OnGptDisk(const DiskMap& map) {
  return map.table_kind == TableKind::kGpt || map.table_kind == TableKind::kHybrid;
}

// The partitions an active-loading MBR would pick: MBR slots whose boot flag is 80h.
std::vector<uint32_t> ActiveSlots(const DiskMap& map);

// Follows where each location's code leads and fills its chain: GRUB's core image sector,
// SYSLINUX's ldlinux.sys, the partition an MBR loads and whether its boot record holds code.
// Reads only the sectors the code names, each at most once per link.
void FollowBootChains(const DiskContext& disk, const DiskMap& map,
                      std::vector<BootLocation>& locations);

}  // namespace bootlens
