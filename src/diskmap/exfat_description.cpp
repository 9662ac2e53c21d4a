// SPDX-License-Identifier: Apache-2.0
#include "diskmap/exfat_description.h"

#include <algorithm>
#include <vector>

#include "bootsector/exfat_boot_record.h"
#include "diskio/little_endian.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Decodes a volume's first sector as an exFAT boot record and fills the file system info in
// stages. The decoded fields come first, then the sizes converted from the volume's sectors to the
// disk's, then the checksum and backup results taken from one read of both boot regions. Only a
// sector that does not decode gives false. A later stage that cannot go on still returns true and
// leaves its optional values unset, so callers must test each of them.
std::string HexField(uint64_t value, int digits) {
  return Hex(value, digits) + "h";
}

// The order of the calls is the order shown, and FileSystemInfo promises on-disk order, so a new
// field belongs at its on-disk place. BootChecksum is appended later by DescribeExfat.
void AddFields(const ExfatBootRecord& r, FileSystemInfo& info) {
  auto add = [&info](const std::string& name, const std::string& value) {
    info.fields.push_back({name, value});
  };
  add("PartitionOffset", Dec(r.partition_offset));
  add("VolumeLength", Dec(r.volume_length));
  add("FatOffset", Dec(r.fat_offset));
  add("FatLength", Dec(r.fat_length));
  add("ClusterHeapOffset", Dec(r.cluster_heap_offset));
  add("ClusterCount", Dec(r.cluster_count));
  add("FirstClusterOfRootDirectory", Dec(r.root_directory_cluster));
  add("VolumeSerialNumber", HexField(r.volume_serial, 8));
  // The high byte is the major number and the low byte the minor, padded to two digits: 0x0100
  // gives "1.00" and 0x010A gives "1.10".
  add("FileSystemRevision", Dec(static_cast<uint32_t>(r.revision >> 8)) + "." +
                                (r.revision % 256 < 10 ? "0" : "") +
                                Dec(static_cast<uint32_t>(r.revision & 0xFF)));
  add("VolumeFlags", HexField(r.volume_flags, 4));
  add("BytesPerSectorShift", Dec(r.bytes_per_sector_shift));
  add("SectorsPerClusterShift", Dec(r.sectors_per_cluster_shift));
  add("NumberOfFats", Dec(r.number_of_fats));
  add("DriveSelect", HexField(r.drive_select, 2));
  add("PercentInUse", Dec(r.percent_in_use));
  add("BootSignature", HexField(r.boot_signature, 4));
}

// The fields the checksum leaves out change in use and are not kept in the backup.
bool SameBootRegion(std::span<const uint8_t> main_region, std::span<const uint8_t> backup) {
  // Bytes 106 and 107 are VolumeFlags and byte 112 is PercentInUse. The offsets count from the
  // start of the region, so they exempt bytes of its first sector only. The backup span must be at
  // least as long as the main one, because the loop checks only the main length.
  for (size_t i = 0; i < main_region.size(); ++i) {
    if (i != 106 && i != 107 && i != 112 && main_region[i] != backup[i])
      return false;
  }
  return true;
}

}  // namespace

bool DescribeExfat(const DiskContext& disk, uint64_t start, const SectorBuffer& first_sector,
                   FileSystemInfo& info) {
  const std::optional<ExfatBootRecord> record = DecodeExfatBootRecord(first_sector);
  // Nothing has been written to info yet, so the caller can try another decoder on the same
  // sector.
  if (!record)
    return false;
  info.decoder = "exFAT boot record";
  info.type = "exfat";
  info.serial = VolumeSerialText(record->volume_serial);
  AddFields(*record, info);
  info.boot_signature_ok = record->boot_signature == 0xAA55;

  // The volume counts its own sectors; the map counts the disk's.
  const uint32_t own = record->BytesPerSector();
  // The divisions by this size below would fail on zero; the fields decoded so far are kept.
  if (own == 0)
    return true;
  // An offset of 0 means the volume does not say where it lies.
  if (record->partition_offset != 0 && record->partition_offset <= UINT64_MAX / own)
    info.hidden_sectors = record->partition_offset * own / disk.logical_sector_size;
  const uint64_t volume_bytes =
      record->volume_length <= UINT64_MAX / own ? record->volume_length * own : UINT64_MAX;
  info.volume_sectors = (volume_bytes + disk.logical_sector_size - 1) / disk.logical_sector_size;

  const std::optional<uint64_t> offset = disk.ByteOffset(start);
  if (!offset)
    return true;
  // One buffer holds both regions, the main one first and the backup right behind it, as they lie
  // on the disk.
  std::vector<uint8_t> regions(size_t{own} * kExfatBootRegionSectors * 2);
  const RawReadResult read = disk.ReadBytes(*offset, regions);
  const size_t region_bytes = size_t{own} * kExfatBootRegionSectors;
  // A failed read is still of use when it delivered the whole main region: the checksum is then
  // checked and only the backup comparison is left out.
  if (read.error_number != 0 && read.bytes_read < region_bytes)
    return true;
  const std::span<const uint8_t> main_region(regions.data(), region_bytes);
  const uint32_t checksum = ExfatBootChecksum(main_region, own);
  bool checksum_ok = true;
  // The checksum sector repeats one 32-bit value to its end, 128 times in a 512-byte sector, and a
  // single differing copy fails the check.
  for (size_t at = size_t{own} * kExfatChecksummedSectors; at + 4 <= region_bytes; at += 4)
    checksum_ok = checksum_ok && ReadLe32(regions.data() + at) == checksum;
  info.boot_checksum_ok = checksum_ok;
  // The value shown is the one computed from the main region, not the one stored on the disk.
  info.fields.push_back(
      {"BootChecksum", HexField(checksum, 8) + (checksum_ok ? "" : " (sector 11 differs)")});
  if (read.error_number == 0) {
    info.backup_sector = start + region_bytes / disk.logical_sector_size;
    info.backup_matches =
        SameBootRegion(main_region, {regions.data() + region_bytes, region_bytes});
  }
  return true;
}

}  // namespace bootlens
