// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "diskio/disk_context.h"
#include "diskmap/file_system_info.h"

namespace bootlens {

class SuperblockProber;

// What lies in the `size` logical sectors from `start`: the boot record decoded field by field
// when it is FAT, NTFS or exFAT, and libblkid's superblock probe of the range through
// `prober` when there is one (device nodes and image files). The range is cut at the end of
// the disk.
// `session`, when given, reads the first sector: one open for the thousands of partitions of
// a long chain.
FileSystemInfo ProbeFileSystem(const DiskContext& disk, uint64_t start, uint64_t size,
                               SuperblockProber* prober, ReadSession* session = nullptr);

}  // namespace bootlens
