#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "partitions/gpt_table.h"
#include "sectorview/sector_place.h"
#include "sectorview/sector_structure.h"

namespace bootlens {

// A sector starting "EFI PART": the header's fields with their CRC, the places it names
// checked against the disk, and the array's CRC as the map computed it for this copy.
SectorStructure GptHeaderFields(const SectorPlace& place, std::span<const uint8_t> sector);

// The copy of the map's GPT whose entry array holds `lba`; nullptr when none does.
const GptCopy* GptArrayHolding(const DiskMap& map, uint64_t lba);

// A sector of the entry array of `copy`: each used entry in it, its extent checked against the
// header's usable range.
SectorStructure GptEntryFields(const SectorPlace& place, const GptCopy& copy,
                               std::span<const uint8_t> sector);

}  // namespace bootlens
