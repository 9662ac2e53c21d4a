// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sectorview/sector_page.h"

namespace bootlens {

// `bytes` as `hexdump -C` prints them, each line's offset the disk's byte offset
// `first_byte` on: sixteen bytes in hex in two groups of eight, then the printable ones
// between bars; a run of lines equal to the one before is one "*"; a last line gives the
// offset past the end.
std::vector<std::string> HexdumpLines(std::span<const uint8_t> bytes, uint64_t first_byte);

// A sector page as text: a heading naming the sector, its byte offset and the structure, the
// hexdump lines (or the read error instead of them), then one line a field: name, offset,
// length, raw bytes, value and check.
std::vector<std::string> SectorPageLines(const SectorPage& page, uint32_t sector_size);

// A field's bytes as read, the first sixteen of a longer one followed by "..."; "-" for a
// check of a whole structure, "(past this sector)" for a field kept in a later sector.
std::string FieldRawText(const StructureField& field);

// "ok", "FAILED: <why>", or "" for a field without a check; a note follows a passed check.
std::string FieldCheckLine(const StructureField& field);

}  // namespace bootlens
