// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "boot/boot_analysis.h"
#include "diskio/disk_context.h"
#include "diskmap/disk_map.h"

namespace bootlens {

// What keeps the disk's size or sector size from being what its table expects: partitions
// that reach past the reported capacity (firmware cannot read their end), and on images a GPT
// header where the other sector size puts it, which names the --sector-size to read it with.
void AddCapacityFindings(const DiskContext& disk, const DiskMap& map, BootAnalysis& analysis);

}  // namespace bootlens
