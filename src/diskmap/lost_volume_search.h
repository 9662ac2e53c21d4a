// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <vector>

#include "diskio/disk_context.h"
#include "diskmap/disk_map.h"

namespace bootlens {

class SuperblockProber;

// File systems where the map's table lists none. On a disk whose sector 0 holds no table the
// whole disk is searched, else each gap of the map; in each, the first positions of the usual
// alignments (the gap's start, 63 sectors, 2048 sectors, 1 MiB) are probed, and after each
// file system whose size it says, the same positions after its end. A few reads per volume,
// a bounded number in all, so that a hostile disk costs no more than a handful.
std::vector<LostVolume> FindLostVolumes(const DiskContext& disk, const DiskMap& map,
                                        SuperblockProber* prober);

}  // namespace bootlens
