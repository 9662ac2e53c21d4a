// SPDX-License-Identifier: Apache-2.0
#include "bootsector/boot_sector_lines.h"

#include "text/number_format.h"

namespace bootlens {

// Formats the text pieces that the boot-sector reports share. With this overload, 512 and a
// minimum of one hex digit give "512", a tab and "( 200h )" after the label.
std::string NumericLine(const std::string& label, uint64_t value, int min_hex_digits) {
  return NumericLine(label, value, min_hex_digits, std::string(1, kTab) + "( ");
}

std::string NumericLine(const std::string& label, uint64_t value, int min_hex_digits,
                        const std::string& separator) {
  // Only the closing "h )" is added here, so a separator must bring its own opening parenthesis.
  return label + Dec(value) + separator + Hex(value, min_hex_digits) + "h )";
}

std::string BootCodeText(const BootRecordFrame& frame) {
  return Hex(frame.jump[0], 2) + " " + Hex(frame.jump[1], 2) + " " + Hex(frame.jump[2], 2);
}

std::string BootSignatureText(const BootRecordFrame& frame) {
  return Hex(frame.signature, 4);
}

}  // namespace bootlens
