// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diskio/disk_context.h"

namespace bootlens {

// One logical sector as the boot analysis reads it; a failed read keeps no bytes.
struct BootSectorRead {
  std::vector<uint8_t> bytes;  // empty when the read failed
  int error_number = 0;
  std::string error_text;  // "/dev/sda: sector 2048 could not be read: ..."

  bool Ok() const { return error_number == 0; }
};

// Reads sector `lba`; sectors past the end of a disk of known size fail with EINVAL instead of
// being asked for.
BootSectorRead ReadBootSector(const DiskContext& disk, uint64_t lba);

}  // namespace bootlens
