// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "diskio/disk_context.h"
#include "diskio/sector_buffer.h"
#include "layout/drive_layout.h"

namespace bootlens {

// An extended chain that would need more than the record's 255 counted entries (more than 62
// extended boot records).
class DriveLayoutChainTooLong : public std::length_error {
 public:
  using std::length_error::length_error;
};

// The drive layout rebuilt from raw sectors: the four primary entries of `mbr` (the copy in
// memory, not read again), then for every primary entry of type 05h or 0Fh the chain of its
// extended boot records, read from `disk`, four record entries per boot record. Offsets and
// lengths are bytes of the disk's logical sectors. A boot record that cannot be read, a link
// outside the extended partition or back to a record already read ends its chain. Throws
// DriveLayoutChainTooLong when the entry count would pass 255; no more records are read than
// that takes to tell.
// `cut_chains`, when given, receives each chain that a failed read ended, so that the caller
// can say so: the record alone cannot tell it from a chain that ends there.
struct CutChain {
  uint64_t base = 0;    // first sector of the extended partition
  uint64_t sector = 0;  // the boot record that could not be read
  int error_number = 0;
};
TDriveLayoutInformation BuildDriveLayoutFromSectors(const DiskContext& disk,
                                                    const SectorBuffer& mbr,
                                                    std::vector<CutChain>* cut_chains = nullptr);

}  // namespace bootlens
