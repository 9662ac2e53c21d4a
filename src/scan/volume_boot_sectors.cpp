// SPDX-License-Identifier: Apache-2.0
#include "scan/volume_boot_sectors.h"

#include <algorithm>
#include <cstring>

#include "bootsector/fat_boot_record.h"
#include "bootsector/ntfs_boot_record.h"
#include "diskio/sector_buffer.h"

namespace bootlens {
namespace {

// Judges whether 512 bytes can be the boot sector of a FAT or an NTFS volume, and returns the
// sizes and places the search needs. Both judges first test the frame and the name at byte 3, then
// copy the bytes into the fixed-size buffer the project's decoders take. The decoded fields are
// tested before they serve as divisors, so a zero sector or cluster size ends in nullopt and not
// in a division by zero.
bool PowerOfTwo(uint64_t v) {
  return v != 0 && (v & (v - 1)) == 0;
}

bool SaneBytesPerSector(uint32_t bytes) {
  return bytes >= 512 && bytes <= 4096 && PowerOfTwo(bytes);
}

// The size test comes first, so the fixed offsets here, and those the callers read after it, lie
// inside the span. The first byte must be an x86 jump, EBh or E9h.
bool BootFrame(std::span<const uint8_t> s) {
  return s.size() >= kSectorBytes && s[510] == 0x55 && s[511] == 0xAA &&
         (s[0] == 0xEB || s[0] == 0xE9);
}

SectorBuffer Copy(std::span<const uint8_t> s) {
  SectorBuffer buffer{};
  std::copy_n(s.begin(), kSectorBytes, buffer.begin());
  return buffer;
}

}  // namespace

std::optional<FatBootSectorVolume> SaneFatBootSector(std::span<const uint8_t> sector) {
  if (!BootFrame(sector) || std::memcmp(sector.data() + 3, "NTFS    ", 8) == 0 ||
      std::memcmp(sector.data() + 3, "EXFAT   ", 8) == 0)
    return std::nullopt;
  const FatBootRecord record = DecodeFatBootRecord(Copy(sector));
  const BiosParameterBlock& bpb = record.bpb;
  if (!SaneBytesPerSector(bpb.bytes_per_sector) || !PowerOfTwo(bpb.sectors_per_cluster) ||
      bpb.reserved_sectors == 0 || bpb.fat_count == 0 || bpb.fat_count > 4 ||
      (bpb.media_descriptor != 0xF0 && bpb.media_descriptor < 0xF8))
    return std::nullopt;
  // The 16-bit total wins when it is not 0; larger volumes leave it 0 and use the 32-bit one.
  const uint64_t total = bpb.total_sectors_16 != 0 ? bpb.total_sectors_16 : bpb.total_sectors_32;
  const bool fat32_layout = bpb.sectors_per_fat_16 == 0;
  const uint64_t per_fat =
      fat32_layout ? record.fat32.sectors_per_fat : uint64_t{bpb.sectors_per_fat_16};
  // FAT32 keeps its root directory in clusters, so a 16-bit FAT size of 0 and a root entry count
  // of 0 must occur together; one without the other is refused.
  if (total == 0 || per_fat == 0 || (fat32_layout != (bpb.root_entries == 0)))
    return std::nullopt;
  // Rounded up to whole sectors: 512 entries of 32 bytes are 16384 bytes, 32 sectors of 512.
  const uint64_t root_sectors =
      (uint64_t{bpb.root_entries} * 32 + bpb.bytes_per_sector - 1) / bpb.bytes_per_sector;
  const uint64_t metadata = bpb.reserved_sectors + bpb.fat_count * per_fat + root_sectors;
  if (metadata >= total)
    return std::nullopt;
  const uint64_t clusters = (total - metadata) / bpb.sectors_per_cluster;
  FatBootSectorVolume volume;
  // 4084 clusters still make a FAT12 volume, 4085 a FAT16 one.
  volume.variant = fat32_layout ? 32 : clusters < 4085 ? 12 : 16;
  volume.bytes_per_sector = bpb.bytes_per_sector;
  volume.reserved_sectors = bpb.reserved_sectors;
  volume.total_sectors = total;
  volume.media = bpb.media_descriptor;
  if (fat32_layout) {
    const uint16_t backup = record.fat32.backup_boot_sector;
    // A backup must lie in the reserved sectors: 6 of 32 is kept, FFFFh becomes 0.
    volume.backup_sector = backup != 0 && backup < bpb.reserved_sectors ? backup : 0;
    volume.serial = record.fat32.serial;
  } else {
    volume.serial = record.fat16.serial;
  }
  return volume;
}

std::optional<NtfsVolume> SaneNtfsBootSector(std::span<const uint8_t> sector) {
  if (!BootFrame(sector) || std::memcmp(sector.data() + 3, "NTFS    ", 8) != 0)
    return std::nullopt;
  const NtfsBootRecord record = DecodeNtfsBootRecord(Copy(sector));
  const uint32_t bps = record.bpb.bytes_per_sector;
  const uint8_t spc_code = record.bpb.sectors_per_cluster;
  // Clusters past 64 KiB keep their size as a negative power of two.
  const uint64_t spc = spc_code <= 0x80 ? spc_code : uint64_t{1} << std::min(256 - spc_code, 31);
  if (!SaneBytesPerSector(bps) || !PowerOfTwo(spc) || record.total_sectors == 0 ||
      record.total_sectors > (UINT64_MAX >> 13) || record.mft_cluster == 0 ||
      record.mft_cluster > record.total_sectors)
    return std::nullopt;
  NtfsVolume volume;
  volume.bytes_per_sector = bps;
  volume.total_sectors = record.total_sectors;
  volume.mft_byte_offset = record.mft_cluster * spc * bps;
  if (record.mft_cluster * spc > record.total_sectors)
    return std::nullopt;
  volume.serial = record.serial;
  return volume;
}

}  // namespace bootlens
