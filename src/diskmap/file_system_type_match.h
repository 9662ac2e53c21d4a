// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "diskmap/disk_map.h"

namespace bootlens {

// Whether libblkid's file-system type `fs_type` may lie in a partition of that entry type.
// Only types that name their file system are judged (FAT16 under 0Eh is fine, anything under
// an unknown type is); the rest always fit.
bool FileSystemFitsType(const MapPartition& partition, const std::string& fs_type);

}  // namespace bootlens
