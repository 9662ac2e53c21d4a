// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "boot/boot_analysis.h"
#include "diskio/disk_context.h"
#include "diskmap/disk_map.h"

namespace bootlens {

// No more boot records than this are read on one disk: a hostile chain of thousands of
// logical partitions must not cost a read each.
constexpr size_t kMaxBootLocations = 256;

// The boot analysis of a disk from its map: the code of sector 0 and of every partition's boot
// record, where each leads, the hybrid MBR explained and the verdict. Reads only through
// `disk`.
BootAnalysis AnalyseBoot(const DiskContext& disk, const DiskMap& map);

}  // namespace bootlens
