// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace bootlens {

// The main boot region of exFAT: boot sector, eight extended boot sectors, OEM parameters,
// a reserved sector and the checksum sector; the backup region repeats it right after.
constexpr uint32_t kExfatBootRegionSectors = 12;
constexpr uint32_t kExfatChecksummedSectors = 11;

// The fields of an exFAT boot sector, decoded once.
struct ExfatBootRecord {
  bool must_be_zero_ok = false;  // bytes 11..63 all zero
  uint64_t partition_offset = 0;
  uint64_t volume_length = 0;  // in its own sectors
  uint32_t fat_offset = 0;
  uint32_t fat_length = 0;
  uint32_t cluster_heap_offset = 0;
  uint32_t cluster_count = 0;
  uint32_t root_directory_cluster = 0;
  uint32_t volume_serial = 0;
  uint16_t revision = 0;  // major in the high byte
  uint16_t volume_flags = 0;
  uint8_t bytes_per_sector_shift = 0;
  uint8_t sectors_per_cluster_shift = 0;
  uint8_t number_of_fats = 0;
  uint8_t drive_select = 0;
  uint8_t percent_in_use = 0;
  uint16_t boot_signature = 0;

  // 2^shift when the shift is the 9..12 the format allows, else 0.
  uint32_t BytesPerSector() const;
};

// Decodes a boot sector whose name field says "EXFAT   "; nullopt otherwise or when the
// span is shorter than 512 bytes.
std::optional<ExfatBootRecord> DecodeExfatBootRecord(std::span<const uint8_t> sector);

// The boot checksum over the first eleven sectors of a boot region (`region` holds them,
// `bytes_per_sector` each), leaving out VolumeFlags and PercentInUse, which change in use.
uint32_t ExfatBootChecksum(std::span<const uint8_t> region, uint32_t bytes_per_sector);

}  // namespace bootlens
