// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <vector>

#include "diskmap/disk_map.h"

namespace bootlens {

// The unallocated runs of kMinGapBytes or more of a map whose partitions are read: on the
// disk's usable sectors beside the primary, extended and GPT partitions, and inside each
// extended partition beside its logical partitions and their boot records. None when the
// disk's size is unknown or it holds no partition table.
// An extended partition whose chain was cut (ChainSummary::Cut) gives no gap inside it.
std::vector<MapGap> FindGaps(const DiskMap& map);

// Takes the lost volumes found in free space out of it: what a file system holds is not free,
// and behind one whose size is unknown nothing is known to be free up to the gap's end. Runs
// left shorter than kMinGapBytes are dropped.
void RemoveLostVolumes(const DiskMap& map, std::vector<MapGap>& gaps);

// The sectors inside each extended partition whose chain was cut that no walked record or
// logical partition takes: runs of kMinGapBytes or more, and those from the record the walk
// stopped at on whatever their size.
std::vector<UnexaminedSpace> FindUnexaminedSpace(const DiskMap& map);

}  // namespace bootlens
