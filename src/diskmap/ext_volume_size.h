// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>

#include "diskio/disk_context.h"

namespace bootlens {

// The size in logical sectors of the ext2/3/4 file system that starts at `start`, as its
// superblock says; nullopt when the superblock does not read or holds no ext signature.
std::optional<uint64_t> ExtVolumeSectors(const DiskContext& disk, uint64_t start);

}  // namespace bootlens
