// SPDX-License-Identifier: Apache-2.0
#include "partitions/gpt_header.h"

#include <cstring>
#include <vector>

#include "diskio/little_endian.h"
#include "partitions/crc32.h"

namespace bootlens {

// Decodes a GPT header from the bytes of its sector and checks its CRC. The fields are filled in
// even when the size or the CRC is wrong, so a caller must look at the two ok flags before relying
// on them.
std::optional<GptHeader> DecodeGptHeader(std::span<const uint8_t> sector) {
  if (sector.size() < kGptHeaderMinBytes || std::memcmp(sector.data(), "EFI PART", 8) != 0)
    return std::nullopt;
  const uint8_t* p = sector.data();
  GptHeader header;
  header.revision = ReadLe32(p + 8);
  header.header_size = ReadLe32(p + 12);
  header.header_crc = ReadLe32(p + 16);
  header.current_lba = ReadLe64(p + 24);
  header.backup_lba = ReadLe64(p + 32);
  header.first_usable_lba = ReadLe64(p + 40);
  header.last_usable_lba = ReadLe64(p + 48);
  header.disk_guid = ReadGuid(p + 56);
  header.entries_lba = ReadLe64(p + 72);
  header.entry_count = ReadLe32(p + 80);
  header.entry_size = ReadLe32(p + 84);
  header.entries_crc = ReadLe32(p + 88);
  header.header_size_ok =
      header.header_size >= kGptHeaderMinBytes && header.header_size <= sector.size();
  if (header.header_size_ok) {
    std::vector<uint8_t> copy(p, p + header.header_size);
    // The stored CRC was computed with its own field as zero, so bytes 16 to 19 are cleared first,
    // in a copy because the sector is read-only here.
    std::memset(copy.data() + 16, 0, 4);
    header.computed_header_crc = Crc32(copy);
    header.header_crc_ok = header.computed_header_crc == header.header_crc;
  }
  return header;
}

}  // namespace bootlens
