// SPDX-License-Identifier: Apache-2.0
#include "bootsector/bios_parameter_block.h"

#include <algorithm>

#include "bootsector/char_field.h"
#include "diskio/little_endian.h"

namespace bootlens {

// Reads the fields common to the FAT and NTFS boot records by fixed offset and turns character
// fields into text. The decoders judge nothing: a sector of any content yields values, and the
// caller decides whether they mean anything. Both text helpers go through CharFieldToText; the
// trimming one suits comparing names, the other keeps the blanks for display.
template <size_t N>
std::string FieldText(const ByteField<N>& field) {
  return CharFieldToText(field.data(), static_cast<int>(N), static_cast<int>(N));
}

// The template body is in this source file, so other files can link only to the widths
// instantiated here. A field of another width needs its own line.
template std::string FieldText(const ByteField<8>&);
template std::string FieldText(const ByteField<11>&);

BiosParameterBlock DecodeBiosParameterBlock(const SectorBuffer& sector) {
  const uint8_t* p = sector.data();
  BiosParameterBlock bpb;
  bpb.bytes_per_sector = ReadLe16(p + 11);
  bpb.sectors_per_cluster = p[13];
  bpb.reserved_sectors = ReadLe16(p + 14);
  bpb.fat_count = p[16];
  bpb.root_entries = ReadLe16(p + 17);
  bpb.total_sectors_16 = ReadLe16(p + 19);
  bpb.media_descriptor = p[21];
  bpb.sectors_per_fat_16 = ReadLe16(p + 22);
  bpb.sectors_per_track = ReadLe16(p + 24);
  bpb.heads = ReadLe16(p + 26);
  bpb.hidden_sectors = ReadLe32(p + 28);
  bpb.total_sectors_32 = ReadLe32(p + 32);
  return bpb;
}

BootRecordFrame DecodeBootRecordFrame(const SectorBuffer& sector) {
  BootRecordFrame frame;
  std::copy_n(sector.begin(), frame.jump.size(), frame.jump.begin());
  std::copy_n(sector.begin() + 3, frame.oem_name.size(), frame.oem_name.begin());
  frame.signature = ReadLe16(sector.data() + 510);
  return frame;
}

std::string TrimmedFieldText(const uint8_t* field, size_t length) {
  std::string text = CharFieldToText(field, static_cast<int>(length), static_cast<int>(length));
  const auto first = text.find_first_not_of(' ');
  // A field of blanks, or one that starts with a byte below 20h, has no first character. Without
  // this return, substr would get npos as its start and throw.
  if (first == std::string::npos)
    return "";
  const auto last = text.find_last_not_of(' ');
  // For "FAT16   " first is 0 and last is 4, so five characters remain.
  return text.substr(first, last - first + 1);
}

}  // namespace bootlens
