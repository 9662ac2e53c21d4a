// SPDX-License-Identifier: Apache-2.0
#include "scan/scan_options.h"

namespace bootlens {

// Settles which sectors a search covers and which starts count as usual ones. Bounds are checked
// against the disk before defaults fill them in; callers must test the error first, since a
// reversed range still carries its numbers.
ScanRange ResolveScanRange(const DiskContext& disk, const ScanOptions& options) {
  ScanRange range;
  const uint64_t sectors = disk.SectorCount();
  if (sectors == 0) {
    range.error = "the disk's size is unknown or below one sector";
    return range;
  }
  // Zero was ruled out above; otherwise this would wrap to the largest value and let every bound
  // pass.
  const uint64_t last_lba = sectors - 1;
  const std::string beyond = " is beyond the disk's last LBA " + std::to_string(last_lba);
  if (options.from && *options.from > last_lba) {
    range.error = "--from " + std::to_string(*options.from) + beyond;
    return range;
  }
  if (options.to && *options.to > last_lba) {
    range.error = "--to " + std::to_string(*options.to) + beyond;
    return range;
  }
  range.first = options.from.value_or(0);
  range.last = options.to.value_or(last_lba);
  if (range.first > range.last)
    range.error =
        "--from " + std::to_string(range.first) + " is past --to " + std::to_string(range.last);
  return range;
}

bool IsDefaultStartPosition(uint64_t start, uint32_t sector_size) {
  // With 512-byte sectors, start 8 passes as byte 4096.
  return start % 2048 == 0 || start % 63 == 0 || (start * sector_size) % 4096 == 0;
}

}  // namespace bootlens
