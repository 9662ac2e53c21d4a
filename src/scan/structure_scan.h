// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <vector>

#include "diskio/disk_context.h"
#include "scan/scan_options.h"
#include "scan/scan_progress.h"
#include "scan/scanned_structure.h"

namespace bootlens {

// What one pass over the disk met, before any of it is judged.
struct StructureScan {
  uint64_t first = 0;
  uint64_t last = 0;
  uint64_t scanned_sectors = 0;  // sectors the pass got through: read, or holes of the image
  uint64_t read_sectors = 0;     // of those, the ones read
  std::vector<ScannedStructure> structures;  // in disk order
  uint64_t structures_not_kept = 0;          // past the cap
  bool cancelled = false;
  int open_error = 0;  // the disk could not be opened for the pass
  int gone_error = 0;  // the disk went away during the pass
  uint64_t gone_at = 0;
  bool ended_early = false;  // the disk ended before its reported size
  double seconds = 0;
};

// Reads sectors range.first to range.last in order, in blocks of options.block_bytes through
// one read session, skipping the holes of sparse images, and keeps every structure the
// recognisers find. By default a volume structure is kept only when its volume starts at a
// place partitioning tools use (IsDefaultStartPosition), and a bounded number of others for
// the tables to name; deep keeps them all. A bad sector costs only itself; a disk that goes
// away ends the pass with what it found. `observer` may be null.
StructureScan ScanStructures(const DiskContext& disk, const ScanRange& range,
                             const ScanOptions& options, ScanObserver* observer);

}  // namespace bootlens
