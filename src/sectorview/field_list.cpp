// SPDX-License-Identifier: Apache-2.0
#include "sectorview/field_list.h"

#include <algorithm>

#include "diskio/little_endian.h"
#include "text/number_format.h"

namespace bootlens {

// Builds the field records that the sector decoders return, and the hex texts they put in them.
// Add copies the raw bytes out of the sector and appends the field to the caller's structure;
// Checked goes through Add and then sets the verdict, and BootSignature goes through Checked. The
// fields therefore keep the order of the calls.
std::string HexValue(uint64_t value, int digits) {
  return Hex(value, digits) + "h";
}

std::string BytesText(std::span<const uint8_t> bytes) {
  std::string text;
  for (const uint8_t b : bytes)
    text += (text.empty() ? "" : " ") + Hex(b, 2);
  return text;
}

std::string LowerHexBytes(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0xF];
  }
  return text;
}

std::string UuidText(std::span<const uint8_t> bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Dashes go before bytes 4, 6, 8 and 10, which groups the digits 8-4-4-4-12.
    if (i == 4 || i == 6 || i == 8 || i == 10)
      text += '-';
    text += LowerHexBytes(bytes.subspan(i, 1));
  }
  return text;
}

StructureField& FieldList::Add(const std::string& name, uint32_t offset, uint32_t length,
                               const std::string& value) {
  StructureField field;
  field.name = name;
  field.offset = offset;
  field.length = length;
  if (offset < sector_.size()) {
    // Clamps the copy to the sector: 4 bytes at offset 510 of a 512-byte sector leave 2 in raw,
    // while length stays 4.
    const size_t end = std::min<size_t>(sector_.size(), size_t{offset} + length);
    field.raw.assign(sector_.begin() + offset, sector_.begin() + static_cast<std::ptrdiff_t>(end));
  }
  field.value = value;
  structure_.fields.push_back(std::move(field));
  // The reference is meant for use at once, as the next append may move the fields.
  return structure_.fields.back();
}

StructureField& FieldList::Checked(const std::string& name, uint32_t offset, uint32_t length,
                                   const std::string& value, bool ok, const std::string& note) {
  StructureField& field = Add(name, offset, length, value);
  field.check = ok ? FieldCheck::kOk : FieldCheck::kFailed;
  field.check_note = note;
  return field;
}

void FieldList::BootSignature(uint32_t offset) {
  const bool ok =
      offset + 2 <= sector_.size() && sector_[offset] == 0x55 && sector_[offset + 1] == 0xAA;
  // Read as little-endian, so the bytes 55h AAh show as AA55h; a signature that does not fit shows
  // as 0000h and fails.
  const uint16_t value = offset + 2 <= sector_.size() ? ReadLe16(sector_.data() + offset) : 0;
  Checked("BootSignature", offset, 2, HexValue(value, 4), ok,
          ok ? "55h AAh present" : "55h AAh expected");
}

}  // namespace bootlens
