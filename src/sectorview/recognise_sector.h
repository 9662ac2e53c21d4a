// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>

#include "sectorview/sector_place.h"
#include "sectorview/sector_structure.h"

namespace bootlens {

// What the sector read from `place` holds, decoded field by field with its checks: the MBR or
// protective MBR at sector 0, the extended boot records, GPT headers and entry arrays where
// the map found them (a damaged one is still shown, its signature failing), and wherever they
// lie FAT12/16/32, NTFS and exFAT boot sectors and their backups, FAT32 FSInfo sectors, ext2/3/4
// superblocks and swap headers. An empty structure when it holds none of these.
SectorStructure RecogniseSector(const SectorPlace& place, std::span<const uint8_t> sector);

}  // namespace bootlens
