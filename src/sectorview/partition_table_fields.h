// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>

#include "sectorview/sector_place.h"
#include "sectorview/sector_structure.h"

namespace bootlens {

// Sector 0 as a master boot record: disk signature, the four entries and the boot signature;
// "protective MBR" when its only entries are of type EEh.
SectorStructure MbrFields(const SectorPlace& place, std::span<const uint8_t> sector);

// An extended boot record: the logical partition's entry (relative to the record), the link
// to the next record (relative to the extended partition) and the boot signature.
SectorStructure EbrFields(const SectorPlace& place, std::span<const uint8_t> sector);

}  // namespace bootlens
