// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <vector>

#include "boot/boot_analysis.h"
#include "diskmap/disk_map.h"

namespace bootlens {

// Each used MBR entry of a hybrid MBR beside the GPT: the protective entry, the GPT partition
// an entry mirrors (same first sector) and where the two disagree, or that none matches.
std::vector<HybridEntry> ExplainHybridMbr(const DiskMap& map);

}  // namespace bootlens
