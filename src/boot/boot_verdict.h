// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "boot/boot_analysis.h"
#include "diskmap/disk_map.h"

namespace bootlens {

// Judges the locations and chains of `analysis`: the verdict lines for BIOS and UEFI, the
// level they add up to, and the findings that say what is wrong and what a repair tool would
// do about it.
void JudgeBoot(const DiskMap& map, BootAnalysis& analysis);

// Adds the firmware's boot entries, located on the disks, to the analysis of one disk: a
// verdict line for each entry that loads from it, and findings for entries whose file is
// missing there, that point to a partition on no disk, or that BootOrder names but that do not
// exist.
void JudgeFirmwareEntries(FirmwareEntries entries, BootAnalysis& analysis);

}  // namespace bootlens
