// SPDX-License-Identifier: Apache-2.0
#include "sectorview/boot_sector_fields.h"

#include <bit>
#include <cstring>
#include <string>
#include <tuple>

#include "bootsector/exfat_boot_record.h"
#include "bootsector/fat_boot_record.h"
#include "bootsector/ntfs_boot_record.h"
#include "diskio/little_endian.h"
#include "diskmap/boot_record_description.h"
#include "diskmap/exfat_description.h"
#include "sectorview/field_list.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Turns a FAT, NTFS or exFAT boot sector, or a FAT32 FSInfo sector, into a named list of fields,
// many of them with a verdict and a note. For a boot sector, the partition holding it gives the
// volume's start, the disk map's descriptions fill a FileSystemInfo from there, and one of three
// builders adds the fields through a FieldList. The values shown come from the sector itself,
// while the checks against the partition and the other copy use the FileSystemInfo. FSInfo sectors
// take a shorter path without it.
bool IsBytesPerSector(uint32_t bytes) {
  return bytes == 512 || bytes == 1024 || bytes == 2048 || bytes == 4096;
}

// No bounds check here: the caller must know that the field lies inside the sector.
// BootSectorFields makes sure of it by refusing short sectors before a builder runs.
std::string TextOf(std::span<const uint8_t> sector, uint32_t offset, uint32_t length) {
  return TrimmedFieldText(sector.data() + offset, length);
}

// The first sector of the volume this boot sector belongs to: the partition holding it; on a
// disk formatted without a table, sector 0; else the sector itself.
uint64_t VolumeStart(const SectorPlace& place, const MapPartition* partition) {
  if (partition != nullptr)
    return partition->start;
  // With the sector itself as the start, a boot sector that no partition holds is not called a
  // backup.
  return place.map.table_kind == TableKind::kBootRecord ? 0 : place.lba;
}

// The title of the sector and whether it is a copy; the copy check words its field by the flag.
struct BootSectorKind {
  std::string name;
  bool backup = false;
};

BootSectorKind KindOf(const SectorPlace& place, const MapPartition* partition,
                      const std::string& system) {
  // A boot sector anywhere but at its volume's start counts as the backup: in a partition from
  // 2048, sector 2048 is the main one and 2054 a backup.
  const bool backup = VolumeStart(place, partition) != place.lba;
  return {system + (backup ? " backup boot sector" : " boot sector"), backup};
}

// Where the partition table and the boot sector meet: the volume is told its start...
void AddHiddenSectors(FieldList& fields, const MapPartition* partition, const FileSystemInfo& info,
                      uint32_t hidden_sectors) {
  // With no partition to compare with, or no value from the description, the number is shown
  // without a verdict.
  if (partition == nullptr || !info.hidden_sectors) {
    fields.Add("HiddenSectors", 28, 4, Dec(hidden_sectors));
    return;
  }
  // The verdict rests on the description's value, the text on this sector's bytes. For a partition
  // at 2048, a described value of 63 fails and the note names sector 2048.
  const bool ok = *info.hidden_sectors == partition->start;
  fields.Checked(
      "HiddenSectors", 28, 4, Dec(hidden_sectors), ok,
      ok ? "the partition's start" : "partition starts at sector " + Dec(partition->start));
}

// ... and its size, which must fit the partition. `counts` says whether this field is the one
// the volume's size is taken from (FAT keeps it in one of two).
void AddTotalSectors(FieldList& fields, const MapPartition* partition, const FileSystemInfo& info,
                     const std::string& name, uint32_t offset, uint32_t length, uint64_t value,
                     bool counts) {
  // The field that does not hold the volume's size gets no verdict, or the unused 0 of a FAT
  // volume would be marked as if it were a size.
  if (!counts || partition == nullptr || !info.volume_sectors) {
    fields.Add(name, offset, length, Dec(value));
    return;
  }
  // A smaller volume passes. NTFS needs that: its total leaves out the sector after it that holds
  // the backup boot sector.
  const bool ok = *info.volume_sectors <= partition->size;
  fields.Checked(name, offset, length, Dec(value), ok,
                 ok ? "fits the partition"
                    : Dec(*info.volume_sectors) + " sectors, larger than the partition's " +
                          Dec(partition->size));
}

// A check of the whole structure rather than of bytes in it: no offset to colour.
void AddCopyCheck(FieldList& fields, const FileSystemInfo& info, bool backup) {
  // Both values are needed; when the description found no backup or could not compare it, no field
  // is added at all.
  if (!info.backup_sector || !info.backup_matches)
    return;
  const bool ok = *info.backup_matches;
  // The field is named from the side being viewed: "Backup" on the main sector, "SameAsMain" on
  // the copy.
  fields.Checked(
      backup ? "SameAsMain" : "Backup", 0, 0, "sector " + Dec(*info.backup_sector), ok,
      ok ? "backup equals the main boot sector" : "backup differs from the main boot sector");
}

// The BIOS parameter block from offset 11 to 27; NTFS (`fat` false) keeps only some of it.
void AddCommonBpb(FieldList& fields, const BiosParameterBlock& bpb, bool fat,
                  const MapPartition* partition, const FileSystemInfo& info) {
  fields.Checked(
      "BytesPerSector", 11, 2, Dec(bpb.bytes_per_sector), IsBytesPerSector(bpb.bytes_per_sector),
      IsBytesPerSector(bpb.bytes_per_sector) ? "512 to 4096" : "512, 1024, 2048 or 4096 expected");
  // 0 has no bit set and so fails, and one byte leaves 128 as the largest power of 2.
  const bool cluster_ok = std::has_single_bit(unsigned{bpb.sectors_per_cluster});
  fields.Checked("SectorsPerCluster", 13, 1, Dec(bpb.sectors_per_cluster), cluster_ok,
                 cluster_ok ? "a power of 2" : "a power of 2 from 1 to 128 expected");
  // These fields are FAT's alone; on NTFS the same bytes are left out of the list.
  if (fat) {
    fields.Checked("ReservedSectors", 14, 2, Dec(bpb.reserved_sectors), bpb.reserved_sectors > 0,
                   bpb.reserved_sectors > 0 ? "at least 1" : "0: no room for the boot sector");
    // Stricter than the search for lost volumes, which accepts up to 4 FATs: 3 is found there but
    // marked here.
    const bool fats_ok = bpb.fat_count == 1 || bpb.fat_count == 2;
    fields.Checked("NumberOfFats", 16, 1, Dec(bpb.fat_count), fats_ok,
                   fats_ok ? "1 or 2" : "1 or 2 expected");
    fields.Add("RootEntries", 17, 2, Dec(bpb.root_entries));
    // The condition is the opposite of the one given for TotalSectors32, so just one of the two
    // fields is taken as the volume's size.
    AddTotalSectors(fields, partition, info, "TotalSectors16", 19, 2, bpb.total_sectors_16,
                    bpb.total_sectors_16 != 0);
  }
  // F1h to F7h fail; no media type uses them.
  const bool media_ok = bpb.media_descriptor == 0xF0 || bpb.media_descriptor >= 0xF8;
  fields.Checked("MediaDescriptor", 21, 1, HexValue(bpb.media_descriptor, 2), media_ok,
                 media_ok ? "F0h or F8h to FFh" : "F0h or F8h to FFh expected");
  if (fat)
    fields.Add("SectorsPerFat16", 22, 2, Dec(bpb.sectors_per_fat_16));
  fields.Add("SectorsPerTrack", 24, 2, Dec(bpb.sectors_per_track));
  fields.Add("Heads", 26, 2, Dec(bpb.heads));
}

// The decoders take a fixed buffer, while the sector may be longer, as on a disk with 4096-byte
// sectors; the rest is dropped. The span must hold at least a buffer's worth, since the copy does
// not check.
SectorBuffer FirstBytes(std::span<const uint8_t> sector) {
  SectorBuffer first{};
  std::memcpy(first.data(), sector.data(), first.size());
  return first;
}

SectorStructure FatFields(const SectorPlace& place, std::span<const uint8_t> sector,
                          const MapPartition* partition, const FileSystemInfo& info) {
  const FatBootRecord record = DecodeFatBootRecord(FirstBytes(sector));
  const bool fat32 = info.version == "FAT32";
  // Any version other than the three known ones is titled "FAT12/16", and its fields follow the
  // FAT12/16 layout below because fat32 is false.
  const std::string system =
      fat32 || info.version == "FAT12" || info.version == "FAT16" ? info.version : "FAT12/16";
  const BootSectorKind kind = KindOf(place, partition, system);
  SectorStructure structure;
  structure.name = kind.name;
  // The list is tied to this structure, which is returned once the fields are added, so it must be
  // declared before the list.
  FieldList fields(sector, structure);
  fields.Add("Jump", 0, 3, BytesText(sector.first(3)));
  fields.Add("OEMName", 3, 8, TextOf(sector, 3, 8));
  AddCommonBpb(fields, record.bpb, true, partition, info);
  AddHiddenSectors(fields, partition, info, record.bpb.hidden_sectors);
  AddTotalSectors(fields, partition, info, "TotalSectors32", 32, 4, record.bpb.total_sectors_32,
                  record.bpb.total_sectors_16 == 0);
  // From byte 36 on the two layouts differ: FAT32 has its FAT size there, where FAT12/16 has the
  // drive number, which FAT32 moves to byte 64.
  if (fat32) {
    const Fat32Extension& x = record.fat32;
    fields.Checked("SectorsPerFat32", 36, 4, Dec(x.sectors_per_fat), x.sectors_per_fat > 0,
                   x.sectors_per_fat > 0 ? "not 0" : "0: FAT32 keeps its FAT size here");
    fields.Add("ExtFlags", 40, 2, HexValue(x.flags, 4));
    fields.Checked("FsVersion", 42, 2, HexValue(x.version, 4), x.version == 0,
                   x.version == 0 ? "0.0" : "0.0 expected");
    // Clusters 0 and 1 do not exist in the data area, so the root directory cannot begin there.
    fields.Checked("RootCluster", 44, 4, Dec(x.root_cluster), x.root_cluster >= 2,
                   x.root_cluster >= 2 ? "2 or more" : "clusters are counted from 2");
    // Sector 0 is the boot sector itself, so it fails too: with 32 reserved sectors, 1 to 31 pass.
    const bool fsinfo_ok = x.fsinfo_sector > 0 && x.fsinfo_sector < record.bpb.reserved_sectors;
    fields.Checked("FsInfoSector", 48, 2, Dec(x.fsinfo_sector), fsinfo_ok,
                   fsinfo_ok ? "inside the reserved sectors" : "outside the reserved sectors");
    // 0 and FFFFh say that no backup is kept, so they pass without the range test.
    const bool backup_ok = x.backup_boot_sector == 0 || x.backup_boot_sector == 0xFFFF ||
                           x.backup_boot_sector < record.bpb.reserved_sectors;
    fields.Checked("BkBootSec", 50, 2, Dec(x.backup_boot_sector), backup_ok,
                   backup_ok ? "inside the reserved sectors" : "outside the reserved sectors");
    fields.Add("DriveNumber", 64, 1, HexValue(sector[64], 2));
    fields.Add("BootSignature29", 66, 1, HexValue(x.boot_signature, 2));
    fields.Add("VolumeSerialNumber", 67, 4, HexValue(x.serial, 8));
    fields.Add("VolumeLabel", 71, 11, TextOf(sector, 71, 11));
    fields.Add("FileSystemType", 82, 8, TextOf(sector, 82, 8));
  } else {
    const Fat1216Extension& x = record.fat16;
    fields.Add("DriveNumber", 36, 1, HexValue(x.drive_number, 2));
    fields.Add("BootSignature29", 38, 1, HexValue(x.boot_signature, 2));
    fields.Add("VolumeSerialNumber", 39, 4, HexValue(x.serial, 8));
    fields.Add("VolumeLabel", 43, 11, TextOf(sector, 43, 11));
    fields.Add("FileSystemType", 54, 8, TextOf(sector, 54, 8));
  }
  // The signature stands at byte 510 even when the sector is longer than 512 bytes, not at the
  // sector's end.
  fields.BootSignature(510);
  AddCopyCheck(fields, info, kind.backup);
  return structure;
}

SectorStructure NtfsFields(const SectorPlace& place, std::span<const uint8_t> sector,
                           const MapPartition* partition, const FileSystemInfo& info) {
  const NtfsBootRecord record = DecodeNtfsBootRecord(FirstBytes(sector));
  const BootSectorKind kind = KindOf(place, partition, "NTFS");
  SectorStructure structure;
  structure.name = kind.name;
  FieldList fields(sector, structure);
  fields.Add("Jump", 0, 3, BytesText(sector.first(3)));
  fields.Checked("OEMName", 3, 8, TextOf(sector, 3, 8), true, "\"NTFS    \" present");
  AddCommonBpb(fields, record.bpb, false, partition, info);
  AddHiddenSectors(fields, partition, info, record.bpb.hidden_sectors);
  // NTFS keeps its size in this one field, so it is always the one that counts.
  AddTotalSectors(fields, partition, info, "TotalSectors", 40, 8, record.total_sectors, true);
  // The 0 case avoids a division by zero and makes both cluster checks below fail. 2048000 sectors
  // at 8 to a cluster give 256000 clusters, so 255999 is the last number accepted.
  const uint64_t clusters = record.bpb.sectors_per_cluster == 0
                                ? 0
                                : record.total_sectors / record.bpb.sectors_per_cluster;
  // The MFT and its mirror obey the same rule, so one loop checks both.
  for (const auto& [name, offset, cluster] :
       {std::tuple{"MftCluster", 48u, record.mft_cluster},
        std::tuple{"MftMirrorCluster", 56u, record.mft_mirror_cluster}}) {
    const bool ok = cluster < clusters;
    fields.Checked(name, offset, 8, Dec(cluster), ok,
                   ok ? "inside the volume" : "past the volume's " + Dec(clusters) + " clusters");
  }
  // Only the low byte counts, and it is signed: a positive value is a number of clusters, a
  // negative one a power of 2 in bytes. F6h shows as -10, which means records of 1024 bytes.
  fields.Add(
      "ClustersPerFileRecord", 64, 1,
      Dec(static_cast<int64_t>(static_cast<int8_t>(record.clusters_per_file_record & 0xFF))));
  // Read by the same rule as the file record size: 1 stays 1, and F4h shows as -12, blocks of 4096
  // bytes.
  fields.Add(
      "ClustersPerIndexBlock", 68, 1,
      Dec(static_cast<int64_t>(static_cast<int8_t>(record.clusters_per_index_block & 0xFF))));
  fields.Add("VolumeSerialNumber", 72, 8, HexValue(record.serial, 16));
  fields.Add("Checksum", 80, 4, HexValue(record.checksum, 8));
  fields.BootSignature(510);
  AddCopyCheck(fields, info, kind.backup);
  return structure;
}

// Takes the record already decoded, since decoding it is how the caller recognises exFAT.
SectorStructure ExfatFields(const SectorPlace& place, std::span<const uint8_t> sector,
                            const MapPartition* partition, const FileSystemInfo& info,
                            const ExfatBootRecord& r) {
  const BootSectorKind kind = KindOf(place, partition, "exFAT");
  SectorStructure structure;
  structure.name = kind.name;
  FieldList fields(sector, structure);
  const bool jump_ok = sector[0] == 0xEB && sector[1] == 0x76 && sector[2] == 0x90;
  fields.Checked("JumpBoot", 0, 3, BytesText(sector.first(3)), jump_ok,
                 jump_ok ? "EBh 76h 90h" : "EBh 76h 90h expected");
  fields.Checked("FileSystemName", 3, 8, "EXFAT", true, "\"EXFAT   \" present");
  fields.Checked("MustBeZero", 11, 53, r.must_be_zero_ok ? "all 0" : "not all 0", r.must_be_zero_ok,
                 r.must_be_zero_ok ? "all 0" : "bytes 11 to 63 must be 0");
  // An offset of 0 means that the volume does not state its place, so it is not compared with the
  // partition and gets a note in place of a verdict.
  if (partition != nullptr && r.partition_offset != 0 && info.hidden_sectors) {
    const bool ok = *info.hidden_sectors == partition->start;
    fields.Checked(
        "PartitionOffset", 64, 8, Dec(r.partition_offset), ok,
        ok ? "the partition's start" : "partition starts at sector " + Dec(partition->start));
  } else {
    fields.Add("PartitionOffset", 64, 8, Dec(r.partition_offset)).check_note =
        r.partition_offset == 0 ? "0: the volume does not say" : "";
  }
  if (partition != nullptr && info.volume_sectors) {
    const bool ok = *info.volume_sectors <= partition->size;
    fields.Checked("VolumeLength", 72, 8, Dec(r.volume_length), ok,
                   ok ? "fits the partition"
                      : "larger than the partition's " + Dec(partition->size) + " sectors");
  } else {
    fields.Add("VolumeLength", 72, 8, Dec(r.volume_length));
  }
  // The main and the backup boot region take 12 sectors each, so sector 24 is the first one free
  // for a FAT.
  fields.Checked("FatOffset", 80, 4, Dec(r.fat_offset), r.fat_offset >= 24,
                 r.fat_offset >= 24 ? "after the boot regions" : "inside the boot regions");
  fields.Add("FatLength", 84, 4, Dec(r.fat_length));
  // Widened to 64 bits before multiplying, so large values from a damaged sector do not wrap and
  // pass. An offset of 2048 and two FATs of 4096 sectors end at 10240, the lowest heap offset
  // accepted.
  const uint64_t fats_end = uint64_t{r.fat_offset} + uint64_t{r.fat_length} * r.number_of_fats;
  fields.Checked("ClusterHeapOffset", 88, 4, Dec(r.cluster_heap_offset),
                 r.cluster_heap_offset >= fats_end,
                 r.cluster_heap_offset >= fats_end ? "after the FATs" : "overlaps the FATs");
  fields.Add("ClusterCount", 92, 4, Dec(r.cluster_count));
  // Clusters are counted from 2, so 1000 clusters are numbered 2 to 1001. The sum is made in 64
  // bits, as a count of FFFFFFFFh would otherwise wrap to 0.
  const bool root_ok =
      r.root_directory_cluster >= 2 && r.root_directory_cluster <= uint64_t{r.cluster_count} + 1;
  fields.Checked("FirstClusterOfRootDirectory", 96, 4, Dec(r.root_directory_cluster), root_ok,
                 root_ok ? "inside the cluster heap" : "outside the cluster heap");
  fields.Add("VolumeSerialNumber", 100, 4, HexValue(r.volume_serial, 8));
  // The high byte is the major revision: 0100h is 1.0, and any minor revision passes.
  const bool revision_ok = r.revision >> 8 == 1;
  fields.Checked("FileSystemRevision", 104, 2, HexValue(r.revision, 4), revision_ok,
                 revision_ok ? "1.x" : "major revision 1 expected");
  fields.Add("VolumeFlags", 106, 2, HexValue(r.volume_flags, 4));
  const bool shift_ok = r.BytesPerSector() != 0;
  fields.Checked("BytesPerSectorShift", 108, 1, Dec(r.bytes_per_sector_shift), shift_ok,
                 shift_ok ? "512 to 4096 bytes" : "9 to 12 expected");
  // 32 MiB is 2 to the power of 25, so the two shifts may add up to 25: with sectors of 512 bytes
  // (shift 9), up to 16 passes.
  const bool cluster_ok = r.sectors_per_cluster_shift <= 25 - r.bytes_per_sector_shift;
  fields.Checked("SectorsPerClusterShift", 109, 1, Dec(r.sectors_per_cluster_shift), cluster_ok,
                 cluster_ok ? "clusters of 32 MiB at most" : "clusters over 32 MiB");
  const bool fats_ok = r.number_of_fats == 1 || r.number_of_fats == 2;
  fields.Checked("NumberOfFats", 110, 1, Dec(r.number_of_fats), fats_ok,
                 fats_ok ? "1 or 2" : "1 or 2 expected");
  fields.Add("DriveSelect", 111, 1, HexValue(r.drive_select, 2));
  // FFh is the value for a share that is not known.
  const bool percent_ok = r.percent_in_use <= 100 || r.percent_in_use == 0xFF;
  fields.Checked("PercentInUse", 112, 1, Dec(r.percent_in_use), percent_ok,
                 percent_ok ? "0 to 100, or FFh" : "0 to 100 or FFh expected");
  fields.BootSignature(510);
  // The checksum lies in another sector of the boot region, so the field has no bytes here to
  // point to and appears only when the description could judge it.
  if (info.boot_checksum_ok) {
    const bool ok = *info.boot_checksum_ok;
    fields.Checked("BootChecksum", 0, 0, "sector 11 of the boot region", ok,
                   ok ? "matches the boot region" : "differs from the boot region's checksum");
  }
  AddCopyCheck(fields, info, kind.backup);
  return structure;
}

}  // namespace

// Gives an empty structure when the sector is too short or holds no boot sector that the decoders
// know. exFAT is tried first; what it does not claim goes to the common FAT and NTFS description,
// whose type then selects the builder.
SectorStructure BootSectorFields(const SectorPlace& place, std::span<const uint8_t> sector) {
  if (sector.size() < kSectorBytes)
    return {};
  const MapPartition* partition = PartitionHolding(place.map, place.lba);
  const uint64_t start = VolumeStart(place, partition);
  const SectorBuffer first = FirstBytes(sector);
  FileSystemInfo info;
  // The descriptions read the volume from its start, so that a backup is checked against the
  // main copy as the main copy is against it.
  if (const std::optional<ExfatBootRecord> exfat = DecodeExfatBootRecord(sector)) {
    DescribeExfat(place.disk, start, first, info);
    return ExfatFields(place, sector, partition, info, *exfat);
  }
  if (!DescribeFatOrNtfs(place.disk, start, first, info))
    return {};
  if (info.type == "ntfs")
    return NtfsFields(place, sector, partition, info);
  return FatFields(place, sector, partition, info);
}

// Both signatures must be present, at bytes 0 and 484, before the sector is called FSInfo;
// otherwise the structure returned has no name and no fields.
SectorStructure FsInfoFields(const SectorPlace& place, std::span<const uint8_t> sector) {
  SectorStructure structure;
  if (sector.size() < kSectorBytes || std::memcmp(sector.data(), "RRaA", 4) != 0 ||
      std::memcmp(sector.data() + 484, "rrAa", 4) != 0)
    return structure;
  const MapPartition* partition = PartitionHolding(place.map, place.lba);
  // The backup FSInfo follows the backup boot sector, six sectors on.
  const bool backup = place.lba >= VolumeStart(place, partition) + 6;
  // In a partition from 2048, sector 2049 gets the main name and 2055 the backup's. Without a
  // partition the start may be the sector itself, and the name is then the main one.
  structure.name = backup ? "FAT32 backup FSInfo sector" : "FAT32 FSInfo sector";
  FieldList fields(sector, structure);
  // The verdict is a plain true because the comparison at the top has already settled it; the same
  // holds for the second signature.
  fields.Checked("LeadSignature", 0, 4, HexValue(ReadLe32(sector.data()), 8), true,
                 "\"RRaA\" present");
  fields.Checked("StructSignature", 484, 4, HexValue(ReadLe32(sector.data() + 484), 8), true,
                 "\"rrAa\" present");
  // FFFFFFFFh means that the free clusters were not counted, so it is not shown as a number.
  const uint32_t free_count = ReadLe32(sector.data() + 488);
  fields.Add("FreeCount", 488, 4, free_count == 0xFFFFFFFF ? "unknown" : Dec(free_count));
  const uint32_t next_free = ReadLe32(sector.data() + 492);
  const bool next_ok = next_free == 0xFFFFFFFF || next_free >= 2;
  fields.Checked("NextFree", 492, 4, next_free == 0xFFFFFFFF ? "unknown" : Dec(next_free), next_ok,
                 next_ok ? "2 or more, or unknown" : "clusters are counted from 2");
  // Read as a little-endian number, the bytes 00h 00h 55h AAh give AA550000h. Unlike the first two
  // signatures this one is not required, so a wrong value is shown as a failed check.
  const uint32_t trail = ReadLe32(sector.data() + 508);
  fields.Checked("TrailSignature", 508, 4, HexValue(trail, 8), trail == 0xAA550000,
                 trail == 0xAA550000 ? "00h 00h 55h AAh present" : "00h 00h 55h AAh expected");
  return structure;
}

}  // namespace bootlens
