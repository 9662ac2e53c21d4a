// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diskio/disk_context.h"
#include "diskmap/disk_map.h"
#include "sectorview/sector_structure.h"

namespace bootlens {

// One logical sector as read for the browser and the report: its bytes and what they hold,
// or, when the read failed, the error and no bytes at all.
struct SectorPage {
  uint64_t lba = 0;
  std::vector<uint8_t> bytes;  // the whole logical sector; empty when the read failed
  int read_error = 0;          // errno of the failed read
  std::string error_text;      // "/dev/sdb: sector 1234 could not be read: Input/output error"
  SectorStructure structure;

  bool Read() const { return read_error == 0; }
};

// Reads logical sector `lba` of `disk` and recognises what it holds; with
// `gpt_header_expected` (the address was "gpt" or "backup-gpt") it is shown as the GPT header
// that belongs there, whatever it holds, with the checks that fail.
SectorPage ReadSectorPage(const DiskContext& disk, const DiskMap& map, uint64_t lba,
                          bool gpt_header_expected = false);

// "sector 1234 is past the end of the disk: its last sector is 1000"; empty when `lba` is a
// sector of the disk. A disk of unknown size takes every address.
std::string SectorPastEndText(const DiskMap& map, uint64_t lba);

// The last of `count` sectors from `first` that lies on the disk: `first` + `count` - 1, or
// the disk's last sector when the range runs past it (a disk of unknown size takes them all).
// `first` must lie on the disk and `count` be 1 or more.
uint64_t LastSectorOfRange(const DiskMap& map, uint64_t first, uint64_t count);

}  // namespace bootlens
