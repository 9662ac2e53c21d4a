// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>

#include "sectorview/sector_place.h"
#include "sectorview/sector_structure.h"

namespace bootlens {

// A FAT12/16, FAT32, NTFS or exFAT boot sector, main or backup: its fields with the
// plausibility of each, the hidden sectors and volume size against the partition holding it,
// and whether the backup equals the main copy (exFAT: the boot region checksum too). An
// unrecognised sector gives an empty structure.
SectorStructure BootSectorFields(const SectorPlace& place, std::span<const uint8_t> sector);

// A FAT32 FSInfo sector ("RRaA" ... "rrAa"), main or backup.
SectorStructure FsInfoFields(const SectorPlace& place, std::span<const uint8_t> sector);

}  // namespace bootlens
