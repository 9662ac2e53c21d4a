// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "diskio/disk_context.h"
#include "diskio/sector_buffer.h"
#include "diskmap/file_system_info.h"

namespace bootlens {

// When `first_sector` (the volume's first 512 bytes, read from logical sector `start`) is an
// exFAT boot sector, fills `info` with its fields, reads the main and backup boot regions,
// checks the boot checksum against sector 11 and whether the backup region equals the main
// one, and returns true.
bool DescribeExfat(const DiskContext& disk, uint64_t start, const SectorBuffer& first_sector,
                   FileSystemInfo& info);

}  // namespace bootlens
