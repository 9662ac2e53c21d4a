// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>

#include "bootsector/bios_parameter_block.h"

namespace bootlens {

// Label texts of the boot-sector decoders are 23 characters wide and end in "= ".
// "label<value>\t( <hex>h )" with the value taken as unsigned.
std::string NumericLine(const std::string& label, uint64_t value, int min_hex_digits);

// Same with a separator other than the tab (the FAT12/16 decoder uses runs of spaces).
std::string NumericLine(const std::string& label, uint64_t value, int min_hex_digits,
                        const std::string& separator);

// "XX XX XX" of the three boot code bytes at offsets 0..2.
std::string BootCodeText(const BootRecordFrame& frame);

// The 16-bit boot signature at offset 510 as exactly four hex digits (55h AAh gives AA55).
std::string BootSignatureText(const BootRecordFrame& frame);

}  // namespace bootlens
