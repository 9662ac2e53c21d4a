// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "diskio/disk_context.h"
#include "diskmap/disk_map.h"

namespace bootlens {

// Builds the map of a disk: sector 0 and what kind of table it holds, the MBR's slots and
// extended chains, both GPT copies, every partition with the file system in it, and the
// findings. Reads only through `disk`, never outside it, and always ends.
// How much of the disk a map reads: everything, or only its tables (no file system is probed
// and no lost volume looked for: enough to find where partition N or an extended boot record
// starts, for a fraction of the reads and without libblkid).
enum class DiskMapDepth { kWhole, kTablesOnly };

DiskMap BuildDiskMap(const DiskContext& disk, DiskMapDepth depth = DiskMapDepth::kWhole);

}  // namespace bootlens
