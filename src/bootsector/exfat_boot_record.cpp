// SPDX-License-Identifier: Apache-2.0
#include "bootsector/exfat_boot_record.h"

#include <algorithm>
#include <cstring>

#include "diskio/little_endian.h"

namespace bootlens {

// Decodes an exFAT boot sector and computes the checksum of a boot region. Decoding requires only
// the length and the name field; the zero area, the shifts and the signature are stored as found,
// for the caller to check. BytesPerSector turns an unusable shift into 0, and with a sector size
// of 0 the checksum covers no bytes and returns 0.
uint32_t ExfatBootRecord::BytesPerSector() const {
  return bytes_per_sector_shift >= 9 && bytes_per_sector_shift <= 12
             ? uint32_t{1} << bytes_per_sector_shift
             : 0;
}

std::optional<ExfatBootRecord> DecodeExfatBootRecord(std::span<const uint8_t> sector) {
  // The length is tested first so that memcmp and the reads up to offset 511 stay inside the span.
  if (sector.size() < 512 || std::memcmp(sector.data() + 3, "EXFAT   ", 8) != 0)
    return std::nullopt;
  const uint8_t* p = sector.data();
  ExfatBootRecord record;
  record.must_be_zero_ok = std::all_of(p + 11, p + 64, [](uint8_t b) { return b == 0; });
  record.partition_offset = ReadLe64(p + 64);
  record.volume_length = ReadLe64(p + 72);
  record.fat_offset = ReadLe32(p + 80);
  record.fat_length = ReadLe32(p + 84);
  record.cluster_heap_offset = ReadLe32(p + 88);
  record.cluster_count = ReadLe32(p + 92);
  record.root_directory_cluster = ReadLe32(p + 96);
  record.volume_serial = ReadLe32(p + 100);
  record.revision = ReadLe16(p + 104);
  record.volume_flags = ReadLe16(p + 106);
  record.bytes_per_sector_shift = p[108];
  record.sectors_per_cluster_shift = p[109];
  record.number_of_fats = p[110];
  record.drive_select = p[111];
  record.percent_in_use = p[112];
  record.boot_signature = ReadLe16(p + 510);
  return record;
}

uint32_t ExfatBootChecksum(std::span<const uint8_t> region, uint32_t bytes_per_sector) {
  // Sectors of 512 bytes give 5632 bytes. A shorter region is summed only as far as it goes, which
  // is then not the checksum of all eleven sectors.
  const size_t length =
      std::min<size_t>(region.size(), size_t{bytes_per_sector} * kExfatChecksummedSectors);
  uint32_t checksum = 0;
  for (size_t i = 0; i < length; ++i) {
    // The offsets count from the start of the region, so these bytes are skipped in the first
    // sector only.
    if (i == 106 || i == 107 || i == 112)
      continue;
    // Rotates the sum right by one bit, then adds the byte modulo 2^32: a sum of 3 becomes
    // 80000001h before the addition.
    checksum = ((checksum & 1) != 0 ? 0x80000000u : 0) + (checksum >> 1) + region[i];
  }
  return checksum;
}

}  // namespace bootlens
