#pragma once

#include <cstdint>

#include "diskio/disk_context.h"
#include "diskmap/file_system_info.h"

namespace bootlens {

// Reads the main and backup boot regions of an exFAT volume starting at logical sector
// `start` and fills `info` with the boot sector's fields, the boot checksum check against
// sector 11 and whether the backup region equals the main one. Returns false when sector 0
// of the volume is no exFAT boot sector.
bool DescribeExfat(const DiskContext& disk, uint64_t start, FileSystemInfo& info);

}  // namespace bootlens
