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

// The sectors inside each extended partition whose chain was cut that no walked record or
// logical partition takes: runs of kMinGapBytes or more, and those from the record the walk
// stopped at on whatever their size.
std::vector<UnexaminedSpace> FindUnexaminedSpace(const DiskMap& map);

}  // namespace bootlens
