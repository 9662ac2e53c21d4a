// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "diskio/disk_context.h"

namespace bootlens {

// What to search: a range of the disk's logical sectors (the whole disk by default), and
// whether every sector may start a volume (deep) or only the places partitioning tools use.
struct ScanOptions {
  std::optional<uint64_t> from;
  std::optional<uint64_t> to;
  bool deep = false;
  // Read in blocks this large through one read session.
  uint32_t block_bytes = 1 << 20;
  // Structures kept at most, whatever the disk holds; past it they are counted only.
  size_t max_structures = 100000;
};

// The first and last sector of the range to search, or the reason it cannot be searched.
struct ScanRange {
  uint64_t first = 0;
  uint64_t last = 0;
  std::string error;  // "--to 5000 is beyond the disk's last LBA 4095", ...
};

ScanRange ResolveScanRange(const DiskContext& disk, const ScanOptions& options);

// Whether partitioning tools put partitions at `start`: 2048-sector (1 MiB) boundaries, old
// 63-sector track boundaries and 4 KiB boundaries.
bool IsDefaultStartPosition(uint64_t start, uint32_t sector_size);

}  // namespace bootlens
