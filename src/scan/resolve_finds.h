// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <vector>

#include "diskio/disk_context.h"
#include "diskmap/disk_map.h"
#include "scan/found_tables.h"
#include "scan/scan_result.h"
#include "scan/scanned_structure.h"

namespace bootlens {

class SuperblockProber;

struct ResolvedFinds {
  std::vector<ScanFind> found;  // by start
  std::vector<ScanDrop> dropped;
  uint64_t dropped_not_listed = 0;
};

// Turns the structures into volumes: the copies of one volume (boot sector and backup,
// superblock and its group backups) become one find at the volume's true start; a copy that
// could stand either for the first or the backup is placed by what lies where each would put
// the volume's FAT or MFT. Finds overlapping a better-evidenced one are dropped (inside it: an
// image stored in it or a leftover; across it: stale), and so is a backup copy that a naive
// search would take for a volume of its own, each with the reason. `live` is the disk's own
// table, `prober` (may be null) confirms and names the finds.
ResolvedFinds ResolveFinds(const DiskContext& disk, const std::vector<ScannedStructure>& structures,
                           const FoundTables& tables, const DiskMap& live, SuperblockProber* prober,
                           bool deep);

}  // namespace bootlens
