// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "diskmap/disk_map.h"

namespace bootlens {

// Adds the findings about where partitions start: not on a physical sector of the drive
// (a warning: every write becomes a read-modify-write of the physical sector), not on a
// 1 MiB boundary (info), and GPT partitions that start inside the space a GPT reserves for
// its header and entry array (at least 16 KiB of entries) although the header calls it usable.
void AddAlignmentFindings(DiskMap& map);

}  // namespace bootlens
