// SPDX-License-Identifier: Apache-2.0
#include "diskmap/boot_record_description.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bootsector/fat_boot_record.h"
#include "bootsector/ntfs_boot_record.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Recognises a FAT or NTFS boot record and turns it into the fields, sizes and backup state of a
// FileSystemInfo. DescribeFatOrNtfs decides which format the sector has and hands it to
// DescribeNtfs or DescribeFat, which decode it and list the raw values first. Only when the
// volume's own sector size is one of the four accepted here do they go on to convert its sizes to
// disk sectors and compare the backup. That check has to come first, because the later steps
// divide by the volume's sector size. Results gather in the caller's info, which stays untouched
// when the sector is neither format.
bool IsBytesPerSector(uint16_t bytes) {
  return bytes == 512 || bytes == 1024 || bytes == 2048 || bytes == 4096;
}

std::string HexField(uint64_t value, int digits) {
  return Hex(value, digits) + "h";
}

// A count of the volume's own sectors in the disk's logical sectors, rounded up.
uint64_t InDiskSectors(uint64_t own_sectors, uint16_t own_size, uint32_t disk_size) {
  // The counts come from the disk and can be any value, so a product that would not fit in 64 bits
  // is capped instead of wrapping to a small size. own_size must not be zero.
  if (own_sectors > UINT64_MAX / own_size)
    return UINT64_MAX / disk_size;
  // Ten sectors of 512 bytes on a disk of 4096-byte sectors are (5120 + 4095) / 4096 = 2 disk
  // sectors; 100 sectors of 4096 bytes on a 512-byte disk are 800.
  return (own_sectors * own_size + disk_size - 1) / disk_size;
}

// Used for FAT only. Values are listed as stored, so both total counts appear even though one of
// them is normally zero.
void AddBpbFields(const BiosParameterBlock& bpb, const BootRecordFrame& frame,
                  FileSystemInfo& info) {
  auto add = [&info](const std::string& name, const std::string& value) {
    info.fields.push_back({name, value});
  };
  add("OEMName", TrimmedFieldText(frame.oem_name.data(), frame.oem_name.size()));
  add("BytesPerSector", Dec(bpb.bytes_per_sector));
  add("SectorsPerCluster", Dec(bpb.sectors_per_cluster));
  add("ReservedSectors", Dec(bpb.reserved_sectors));
  add("NumberOfFats", Dec(bpb.fat_count));
  add("RootEntries", Dec(bpb.root_entries));
  add("TotalSectors16", Dec(bpb.total_sectors_16));
  add("MediaDescriptor", HexField(bpb.media_descriptor, 2));
  add("SectorsPerFat16", Dec(bpb.sectors_per_fat_16));
  add("SectorsPerTrack", Dec(bpb.sectors_per_track));
  add("Heads", Dec(bpb.heads));
  add("HiddenSectors", Dec(bpb.hidden_sectors));
  add("TotalSectors32", Dec(bpb.total_sectors_32));
}

// Compares the boot record at `start` with its backup `backup_offset` of the volume's own
// sectors further on, whole sectors of `own_size` bytes.
void CompareBackup(const DiskContext& disk, uint64_t start, uint64_t backup_offset,
                   uint16_t own_size, FileSystemInfo& info) {
  const std::optional<uint64_t> base = disk.ByteOffset(start);
  // Dividing the room left above the base keeps the multiplication and addition for backup_byte
  // from wrapping.
  if (!base || backup_offset > (UINT64_MAX - *base) / own_size)
    return;
  const uint64_t backup_byte = *base + backup_offset * own_size;
  // Without a known disk size there is no end to hold the backup to, so nothing is compared.
  if (disk.size_error != 0 || backup_byte + own_size > disk.size_bytes)
    return;
  std::vector<uint8_t> primary(own_size);
  std::vector<uint8_t> backup(own_size);
  // If either copy cannot be read, the backup fields stay as they were, so a bad sector is not
  // reported as a backup that differs.
  if (disk.ReadBytes(*base, primary).error_number != 0 ||
      disk.ReadBytes(backup_byte, backup).error_number != 0)
    return;
  // Rounded down to the disk sector that holds the backup's first byte. For a volume at byte
  // 1048576 with its backup 6 * 512 bytes further on, a disk of 4096-byte sectors gives 1051648 /
  // 4096 = 256.
  info.backup_sector = backup_byte / disk.logical_sector_size;
  info.backup_matches = primary == backup;
}

void DescribeNtfs(const DiskContext& disk, uint64_t start, const SectorBuffer& sector,
                  FileSystemInfo& info) {
  const NtfsBootRecord record = DecodeNtfsBootRecord(sector);
  const uint16_t own = record.bpb.bytes_per_sector;
  info.decoder = "NTFS boot record";
  info.type = "ntfs";
  info.serial = Hex(record.serial, 16);
  // A wrong signature is recorded but does not stop the description.
  info.boot_signature_ok = record.frame.signature == 0xAA55;
  auto add = [&info](const std::string& name, const std::string& value) {
    info.fields.push_back({name, value});
  };
  add("OEMName", TrimmedFieldText(record.frame.oem_name.data(), record.frame.oem_name.size()));
  add("BytesPerSector", Dec(own));
  add("SectorsPerCluster", Dec(record.bpb.sectors_per_cluster));
  add("MediaDescriptor", HexField(record.bpb.media_descriptor, 2));
  add("SectorsPerTrack", Dec(record.bpb.sectors_per_track));
  add("Heads", Dec(record.bpb.heads));
  add("HiddenSectors", Dec(record.bpb.hidden_sectors));
  add("TotalSectors", Dec(record.total_sectors));
  add("MftCluster", Dec(record.mft_cluster));
  add("MftMirrorCluster", Dec(record.mft_mirror_cluster));
  add("ClustersPerFileRecord", HexField(record.clusters_per_file_record, 8));
  add("ClustersPerIndexBlock", HexField(record.clusters_per_index_block, 8));
  add("VolumeSerialNumber", HexField(record.serial, 16));
  add("BootSignature", HexField(record.frame.signature, 4));
  // The fields above are kept even when the sector size is unusable; only what depends on it is
  // left out.
  if (!IsBytesPerSector(own))
    return;
  // The backup boot sector lies right after the TotalSectors the volume counts.
  info.volume_sectors = InDiskSectors(
      record.total_sectors < UINT64_MAX ? record.total_sectors + 1 : record.total_sectors, own,
      disk.logical_sector_size);
  info.hidden_sectors = InDiskSectors(record.bpb.hidden_sectors, own, disk.logical_sector_size);
  // Counting from zero, the offset of the backup equals TotalSectors: with 2047 counted, sectors 0
  // to 2046 are the volume's and 2047 is the backup, which makes volume_sectors cover 2048.
  CompareBackup(disk, start, record.total_sectors, own, info);
}

void DescribeFat(const DiskContext& disk, uint64_t start, const SectorBuffer& sector,
                 FileSystemInfo& info) {
  const FatBootRecord record = DecodeFatBootRecord(sector);
  const BiosParameterBlock& bpb = record.bpb;
  // FAT32 keeps no FAT size in the 16-bit field; FAT12/16 name themselves at offset 54.
  const bool fat32 = bpb.sectors_per_fat_16 == 0 && !NamesFat1216(record);
  info.decoder = fat32 ? "FAT32 boot record" : "FAT12/16 boot record";
  info.type = "vfat";
  info.version = fat32 ? "FAT32" : Fat1216TypeName(record);
  // Beyond the common BPB, FAT32 and FAT12/16 lay out the same bytes differently, so serial, label
  // and the extra fields must all be taken from the layout chosen by fat32.
  const uint32_t serial = fat32 ? record.fat32.serial : record.fat16.serial;
  info.serial = VolumeSerialText(serial);
  const auto& label = fat32 ? record.fat32.volume_label : record.fat16.volume_label;
  info.label = TrimmedFieldText(label.data(), label.size());
  info.boot_signature_ok = record.frame.signature == 0xAA55;
  AddBpbFields(bpb, record.frame, info);
  auto add = [&info](const std::string& name, const std::string& value) {
    info.fields.push_back({name, value});
  };
  if (fat32) {
    add("SectorsPerFat32", Dec(record.fat32.sectors_per_fat));
    add("ExtFlags", HexField(record.fat32.flags, 4));
    add("FsVersion", HexField(record.fat32.version, 4));
    add("RootCluster", Dec(record.fat32.root_cluster));
    add("FsInfoSector", Dec(record.fat32.fsinfo_sector));
    add("BkBootSec", Dec(record.fat32.backup_boot_sector));
    add("BootSignature29", HexField(record.fat32.boot_signature, 2));
  } else {
    add("DriveNumber", HexField(record.fat16.drive_number, 2));
    add("BootSignature29", HexField(record.fat16.boot_signature, 2));
  }
  add("VolumeSerialNumber", HexField(serial, 8));
  add("VolumeLabel", info.label);
  add("FileSystemType", fat32 ? Fat32TypeName(record) : Fat1216TypeName(record));
  add("BootSignature", HexField(record.frame.signature, 4));
  if (!IsBytesPerSector(bpb.bytes_per_sector))
    return;
  // The 16-bit count wins when it is set; zero there means the count is in the 32-bit field.
  const uint64_t total = bpb.total_sectors_16 != 0 ? bpb.total_sectors_16 : bpb.total_sectors_32;
  info.volume_sectors = InDiskSectors(total, bpb.bytes_per_sector, disk.logical_sector_size);
  info.hidden_sectors =
      InDiskSectors(bpb.hidden_sectors, bpb.bytes_per_sector, disk.logical_sector_size);
  // Zero and FFFFh both stand for no backup. Taking zero as an offset would compare the boot
  // sector with itself and always report a match.
  if (fat32 && record.fat32.backup_boot_sector != 0 && record.fat32.backup_boot_sector != 0xFFFF)
    CompareBackup(disk, start, record.fat32.backup_boot_sector, bpb.bytes_per_sector, info);
}

}  // namespace

bool DescribeFatOrNtfs(const DiskContext& disk, uint64_t start, const SectorBuffer& sector,
                       FileSystemInfo& info) {
  // The two x86 jump opcodes, short and near, that a boot record begins with.
  if (sector[0] != 0xEB && sector[0] != 0xE9)
    return false;
  // NTFS is tested first and by its exact padded name. It is accepted on that name alone;
  // DescribeNtfs checks the sector size itself.
  if (std::memcmp(sector.data() + 3, "NTFS    ", 8) == 0) {
    DescribeNtfs(disk, start, sector, info);
    return true;
  }
  const FatBootRecord record = DecodeFatBootRecord(sector);
  const bool names_fat = NamesFat1216(record) || Fat32TypeName(record).rfind("FAT", 0) == 0;
  // The short FAT name could turn up in other boot code, so a plausible sector size is required as
  // well.
  if (!names_fat || !IsBytesPerSector(record.bpb.bytes_per_sector))
    return false;
  DescribeFat(disk, start, sector, info);
  return true;
}

}  // namespace bootlens
