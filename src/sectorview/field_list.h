// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "sectorview/sector_structure.h"

namespace bootlens {

// Appends the fields of one structure, each with its raw bytes taken from the sector, so that
// a decoder names only offset, length and value.
class FieldList {
 public:
  FieldList(std::span<const uint8_t> sector, SectorStructure& structure)
      : sector_(sector), structure_(structure) {}

  // A field at `offset` of the sector; bytes past the sector's end are left out of raw.
  StructureField& Add(const std::string& name, uint32_t offset, uint32_t length,
                      const std::string& value);

  // The same with a check: ok, or failed with `note` saying why.
  StructureField& Checked(const std::string& name, uint32_t offset, uint32_t length,
                          const std::string& value, bool ok, const std::string& note);

  // The 55h AAh boot signature at `offset`.
  void BootSignature(uint32_t offset);

  std::span<const uint8_t> Sector() const { return sector_; }

 private:
  std::span<const uint8_t> sector_;
  SectorStructure& structure_;
};

// "EB 58 90": bytes in hex, a blank between them.
std::string BytesText(std::span<const uint8_t> bytes);

// "eb5890": bytes as two lower-case hex digits each, nothing between them.
std::string LowerHexBytes(std::span<const uint8_t> bytes);

// A UUID kept as 16 bytes in reading order (ext2/3/4, swap): "44444444-4444-...".
std::string UuidText(std::span<const uint8_t> bytes);

// "1234ABCDh".
std::string HexValue(uint64_t value, int digits);

}  // namespace bootlens
