// SPDX-License-Identifier: Apache-2.0
#include "boot/boot_sector_read.h"

#include <cerrno>

#include "diskio/system_error.h"
#include "text/number_format.h"

namespace bootlens {

BootSectorRead ReadBootSector(const DiskContext& disk, uint64_t lba) {
  BootSectorRead read;
  read.bytes.resize(disk.logical_sector_size);
  int error = 0;
  if (disk.size_error == 0 && lba >= disk.SectorCount())
    error = EINVAL;
  else
    error = disk.ReadSectors(lba, read.bytes).error_number;
  if (error != 0) {
    // A sector not read is named with its error, never decoded from what happened to arrive.
    read.bytes.clear();
    read.error_number = error;
    read.error_text =
        disk.location + ": sector " + Dec(lba) + " could not be read: " + ErrnoText(error);
  }
  return read;
}

}  // namespace bootlens
