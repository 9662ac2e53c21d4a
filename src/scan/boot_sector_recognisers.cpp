// SPDX-License-Identifier: Apache-2.0
// The boot records of FAT, NTFS and exFAT, each of which keeps a backup copy of itself.
#include <cstring>
#include <optional>

#include "bootsector/exfat_boot_record.h"
#include "diskio/little_endian.h"
#include "partitions/crc32.h"
#include "scan/structure_recognisers.h"
#include "scan/volume_boot_sectors.h"

namespace bootlens {
namespace {

void PutId(ScannedStructure& s, uint64_t serial) {
  WriteLe64(s.id.data(), serial);
}

// A structure at the start of sector `offset` whose volume starts there, `sectors` long, with
// a copy `copy_bytes` after its start (0: none kept).
ScannedStructure AtSector(StructureKind kind, uint64_t offset, uint32_t sector_size,
                          uint64_t volume_bytes, uint64_t copy_bytes) {
  ScannedStructure s;
  s.kind = kind;
  s.at = offset / sector_size;
  s.start = s.at;
  s.sectors = SectorsOfBytes(volume_bytes, sector_size);
  if (copy_bytes % sector_size == 0)
    s.copy_distance = copy_bytes / sector_size;
  return s;
}

void RecogniseFat(const uint8_t* p, uint64_t offset, uint32_t sector_size,
                  std::vector<ScannedStructure>& found) {
  const std::optional<FatBootSectorVolume> fat = SaneFatBootSector({p, 512});
  if (!fat)
    return;
  ScannedStructure s = AtSector(StructureKind::kFatBootSector, offset, sector_size,
                                SaturatingProduct(fat->total_sectors, fat->bytes_per_sector),
                                uint64_t{fat->backup_sector} * fat->bytes_per_sector);
  s.variant = fat->variant;
  PutId(s, fat->serial);
  s.fingerprint = Crc32({p, 512});
  found.push_back(s);
}

void RecogniseNtfs(const uint8_t* p, uint64_t offset, uint32_t sector_size,
                   std::vector<ScannedStructure>& found) {
  const std::optional<NtfsVolume> ntfs = SaneNtfsBootSector({p, 512});
  if (!ntfs)
    return;
  // The volume keeps its backup boot sector in a last sector of its own beyond its count.
  const uint64_t volume_bytes = (ntfs->total_sectors + 1) * ntfs->bytes_per_sector;
  ScannedStructure s = AtSector(StructureKind::kNtfsBootSector, offset, sector_size, volume_bytes,
                                ntfs->total_sectors * ntfs->bytes_per_sector);
  PutId(s, ntfs->serial);
  s.fingerprint = Crc32({p, 512});
  found.push_back(s);
}

void RecogniseExfat(const ScanWindow& window, const uint8_t* p, uint64_t offset,
                    std::vector<ScannedStructure>& found) {
  const std::optional<ExfatBootRecord> record = DecodeExfatBootRecord({p, 512});
  if (!record || !record->must_be_zero_ok || p[510] != 0x55 || p[511] != 0xAA)
    return;
  const uint32_t own = record->BytesPerSector();
  if (own == 0 || record->volume_length == 0 || record->volume_length > (UINT64_MAX >> 12))
    return;
  // A boot sector alone could be chance; the checksum over the region is not.
  const uint64_t region_bytes = uint64_t{own} * kExfatBootRegionSectors;
  const uint8_t* region = window.Bytes(offset, region_bytes);
  if (region == nullptr)
    return;
  const uint32_t checksum = ExfatBootChecksum({region, region_bytes}, own);
  for (uint64_t at = uint64_t{own} * kExfatChecksummedSectors; at + 4 <= region_bytes; at += 4) {
    if (ReadLe32(region + at) != checksum)
      return;
  }
  ScannedStructure s = AtSector(StructureKind::kExfatBootRegion, offset, window.SectorSize(),
                                record->volume_length * own, region_bytes);
  PutId(s, record->volume_serial);
  s.fingerprint = checksum;
  found.push_back(s);
}

}  // namespace

void RecogniseBootSectors(const ScanWindow& window, uint64_t offset,
                          std::vector<ScannedStructure>& found) {
  const uint32_t sector_size = window.SectorSize();
  if (offset % sector_size != 0)
    return;
  const uint8_t* p = window.Bytes(offset, 512);
  if (p == nullptr || p[510] != 0x55 || p[511] != 0xAA)
    return;
  if (std::memcmp(p + 3, "EXFAT   ", 8) == 0)
    RecogniseExfat(window, p, offset, found);
  else if (std::memcmp(p + 3, "NTFS    ", 8) == 0)
    RecogniseNtfs(p, offset, sector_size, found);
  else
    RecogniseFat(p, offset, sector_size, found);
}

}  // namespace bootlens
