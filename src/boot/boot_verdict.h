#pragma once

#include "boot/boot_analysis.h"
#include "diskmap/disk_map.h"

namespace bootlens {

// Judges the locations and chains of `analysis`: the verdict lines for BIOS and UEFI, the
// level they add up to, and the findings that say what is wrong and what a repair tool would
// do about it.
void JudgeBoot(const DiskMap& map, BootAnalysis& analysis);

}  // namespace bootlens
