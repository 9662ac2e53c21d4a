// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>

#include "sectorview/sector_place.h"
#include "sectorview/sector_structure.h"

namespace bootlens {

// An ext2/3/4 superblock, which lies 1024 bytes into its file system: at the start of sector
// 2 of 512-byte sectors, inside sector 0 of 4096-byte ones. The fields past the sector (a
// 512-byte sector holds half of it) are read from the next one; its checksum (metadata_csum)
// is checked.
SectorStructure ExtSuperblockFields(const SectorPlace& place, std::span<const uint8_t> sector);

// A Linux swap header: version, size, label and UUID 1024 bytes into its 4096-byte page, the
// "SWAPSPACE2" magic at the page's end (five sectors on, in 512-byte sectors).
SectorStructure SwapHeaderFields(const SectorPlace& place, std::span<const uint8_t> sector);

}  // namespace bootlens
