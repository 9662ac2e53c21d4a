#include "bootsector/boot_sector_lines.h"

#include "bootsector/char_field.h"
#include "diskio/little_endian.h"
#include "text/number_format.h"

namespace bootlens {

std::string NumericLine(const std::string& label, uint64_t value, int min_hex_digits) {
  return NumericLine(label, value, min_hex_digits, std::string(1, kTab) + "( ");
}

std::string NumericLine(const std::string& label, uint64_t value, int min_hex_digits,
                        const std::string& separator) {
  return label + Dec(value) + separator + Hex(value, min_hex_digits) + "h )";
}

std::string BootCodeText(const SectorBuffer& sector) {
  return Hex(sector[0], 2) + " " + Hex(sector[1], 2) + " " + Hex(sector[2], 2);
}

std::string BootSignatureText(const SectorBuffer& sector) {
  return Hex(ReadLe16(sector.data() + 510), 4);
}

std::string FieldText(const SectorBuffer& sector, size_t offset, int length) {
  return CharFieldToText(sector.data() + offset, length, length);
}

}  // namespace bootlens
