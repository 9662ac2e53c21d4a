// SPDX-License-Identifier: Apache-2.0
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

// What sits where a GPT header belongs (sector 1, or the backup's place), asked for by name:
// a header as GptHeaderFields shows it, or, without the "EFI PART" signature, the same fields
// decoded from the bytes there with the signature failed and the CRC not computed.
SectorStructure ExpectedGptHeaderFields(const SectorPlace& place, std::span<const uint8_t> sector);

// Whether a header declares an array of entries that can be read: some, of 128 bytes or more.
bool HoldsEntries(const GptHeader& header);

// The copy of the map's GPT whose entry array holds `lba` (the one starting there where two
// claim it); nullptr when none does.
const GptCopy* GptArrayHolding(const DiskMap& map, uint64_t lba);

// A sector of the entry array of `copy`: each used entry in it, its extent checked against the
// header's usable range.
SectorStructure GptEntryFields(const SectorPlace& place, const GptCopy& copy,
                               std::span<const uint8_t> sector);

}  // namespace bootlens
