// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "diskio/disk_context.h"
#include "scan/scan_options.h"
#include "scan/scan_progress.h"
#include "scan/scan_result.h"

namespace bootlens {

// Searches the disk for volumes and partition-table structures that its tables may no longer
// list: reads the range in order (ScanStructures), reads the tables it met, places each volume
// by its copies, compares the finds with the disk's own table and proposes a table for them.
// Reads only, never writes. A range off the disk gives a result whose open_error is EINVAL
// and whose notes say why (ResolveScanRange says it first).
ScanResult SearchDisk(const DiskContext& disk, const ScanOptions& options, ScanObserver* observer);

}  // namespace bootlens
