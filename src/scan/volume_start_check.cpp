// SPDX-License-Identifier: Apache-2.0
#include "scan/volume_start_check.h"

#include <cstring>
#include <optional>
#include <vector>

#include "bootsector/exfat_boot_record.h"
#include "diskio/little_endian.h"
#include "scan/volume_boot_sectors.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Tests a supposed volume start by looking for the structure its boot record points to. The boot
// record is read from the disk again and judged by the checker or decoder of its kind, which gives
// a byte offset from the volume's start and the bytes expected there. Those bytes are then read
// relative to the supposed start and compared. A failed read, a place past the disk's end or
// another kind of structure gives false, and the evidence is written only on success.
std::optional<std::vector<uint8_t>> ReadAt(const DiskContext& disk, uint64_t byte_offset,
                                           size_t length) {
  std::vector<uint8_t> bytes(length);
  if (disk.ReadBytes(byte_offset, bytes).error_number != 0)
    return std::nullopt;
  return bytes;
}

}  // namespace

bool VolumeStartChecks(const DiskContext& disk, const ScannedStructure& s, uint64_t start,
                       std::string& evidence) {
  const uint64_t ss = disk.logical_sector_size;
  const std::optional<std::vector<uint8_t>> boot = ReadAt(disk, s.at * ss, 512);
  if (!boot || start >= disk.SectorCount())
    return false;
  uint64_t look_at = 0;  // byte offset from the volume's start
  std::vector<uint8_t> expected;
  std::string what;
  if (s.kind == StructureKind::kFatBootSector) {
    const std::optional<FatBootSectorVolume> fat = SaneFatBootSector(*boot);
    if (!fat)
      return false;
    // The first FAT follows the reserved sectors: 32 sectors of 512 put it at byte 16384. Its
    // first entry begins with the media byte.
    look_at = uint64_t{fat->reserved_sectors} * fat->bytes_per_sector;
    expected = {fat->media, 0xFF};
    what = "FAT";
  } else if (s.kind == StructureKind::kNtfsBootSector) {
    const std::optional<NtfsVolume> ntfs = SaneNtfsBootSector(*boot);
    if (!ntfs)
      return false;
    look_at = ntfs->mft_byte_offset;
    expected = {'F', 'I', 'L', 'E'};
    what = "MFT";
  } else if (s.kind == StructureKind::kExfatBootRegion) {
    const std::optional<ExfatBootRecord> exfat = DecodeExfatBootRecord(*boot);
    if (!exfat || exfat->BytesPerSector() == 0)
      return false;
    look_at = uint64_t{exfat->fat_offset} * exfat->BytesPerSector();
    expected = {0xF8, 0xFF, 0xFF, 0xFF};
    what = "FAT";
  } else {
    return false;
  }
  // The start counts the disk's sectors, but the offset is in bytes, because the volume's own
  // sector size may differ from the disk's.
  const uint64_t byte_offset = start * ss + look_at;
  if (byte_offset / ss >= disk.SectorCount())
    return false;
  const std::optional<std::vector<uint8_t>> found = ReadAt(disk, byte_offset, expected.size());
  if (!found || *found != expected)
    return false;
  evidence = what + " at " + std::to_string(byte_offset / ss) + " where the boot record puts it";
  return true;
}

}  // namespace bootlens
