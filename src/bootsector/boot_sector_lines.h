#pragma once

#include <cstdint>
#include <string>

#include "diskio/sector_buffer.h"

namespace bootlens {

// Label texts of the boot-sector decoders are 23 characters wide and end in "= ".
// "label<value>\t( <hex>h )" with the value taken as unsigned.
std::string NumericLine(const std::string& label, uint64_t value, int min_hex_digits);

// Same with a separator other than the tab (the FAT12/16 decoder uses runs of spaces).
std::string NumericLine(const std::string& label, uint64_t value, int min_hex_digits,
                        const std::string& separator);

// "XX XX XX" of the three boot code bytes at offsets 0..2.
std::string BootCodeText(const SectorBuffer& sector);

// The 16-bit boot signature at offset 510 as exactly four hex digits (55h AAh gives AA55).
std::string BootSignatureText(const SectorBuffer& sector);

// A text field of the sector, via CharFieldToText with the count equal to the length.
std::string FieldText(const SectorBuffer& sector, size_t offset, int length);

}  // namespace bootlens
