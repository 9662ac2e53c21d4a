// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "diskio/disk_context.h"
#include "diskio/sector_buffer.h"
#include "diskmap/file_system_info.h"

namespace bootlens {

// When `sector`, read from logical sector `start`, is a FAT12/16, FAT32 or NTFS boot record,
// fills `info` from it as the boot-record decoders decode it: its fields, its size and hidden
// sectors in the disk's sectors, its signature, and whether its backup (FAT32 at BkBootSec,
// NTFS at the volume's last sector) equals it; and returns true.
bool DescribeFatOrNtfs(const DiskContext& disk, uint64_t start, const SectorBuffer& sector,
                       FileSystemInfo& info);

}  // namespace bootlens
