// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace bootlens {

// What the search needs of a FAT boot sector whose fields make a possible volume: sizes in
// the volume's own sectors. The project's decoders read the fields; this only judges them.
struct FatBootSectorVolume {
  uint8_t variant = 0;  // 12, 16 or 32, from the cluster count as the format defines it
  uint32_t bytes_per_sector = 0;
  uint32_t reserved_sectors = 0;
  uint64_t total_sectors = 0;
  uint32_t backup_sector = 0;  // FAT32's backup boot sector; 0 when it keeps none
  uint8_t media = 0;
  uint32_t serial = 0;
};

// An NTFS boot sector that makes a possible volume. The backup boot sector lies in the
// volume's last sector, total_sectors after its first.
struct NtfsVolume {
  uint32_t bytes_per_sector = 0;
  uint64_t total_sectors = 0;
  uint64_t mft_byte_offset = 0;  // from the volume's start
  uint64_t serial = 0;
};

// Nullopt unless the 512 bytes are a boot sector of that kind with sane fields.
std::optional<FatBootSectorVolume> SaneFatBootSector(std::span<const uint8_t> sector);
std::optional<NtfsVolume> SaneNtfsBootSector(std::span<const uint8_t> sector);

}  // namespace bootlens
