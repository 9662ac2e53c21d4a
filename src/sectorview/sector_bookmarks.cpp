// SPDX-License-Identifier: Apache-2.0
#include "sectorview/sector_bookmarks.h"

#include <algorithm>
#include <charconv>

#include "sectorview/gpt_fields.h"
#include "sectorview/sector_place.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Builds the list of places worth jumping to from what the disk map has already decoded, without
// reading the disk. SectorBookmarks collects the table structures first, then hands each partition
// with a found file system to AddFileSystem, which marks its boot sector and companions or its
// superblock. Values such as the FSInfo sector come from the decoder's text fields, turned back
// into numbers by FieldNumber. The list is sorted by sector only at the end.
constexpr uint64_t kSuperblockByte = 1024;  // ext2/3/4 superblock and swap header

// Takes the first field of that name; a missing field and one with an empty value both give an
// empty string.
std::string FieldValue(const FileSystemInfo& fs, const std::string& name) {
  for (const FileSystemField& field : fs.fields) {
    if (field.name == name)
      return field.value;
  }
  return {};
}

// The whole text must be decimal digits that fit 64 bits. "512" gives 512, while "512 bytes", a
// missing field or an overflow gives no value, so callers skip the bookmark rather than use a
// partial number.
std::optional<uint64_t> FieldNumber(const FileSystemInfo& fs, const std::string& name) {
  const std::string text = FieldValue(fs, name);
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty())
    return std::nullopt;
  return value;
}

// The boot sector's name as the recogniser gives it, from what the map decoded.
std::string BootSectorName(const FileSystemInfo& fs) {
  if (fs.type == "ntfs")
    return "NTFS";
  if (fs.type == "exfat")
    return "exFAT";
  if (fs.version == "FAT32" || fs.version == "FAT12" || fs.version == "FAT16")
    return fs.version;
  return "FAT12/16";
}

void AddFileSystem(const DiskMap& map, const MapPartition& partition,
                   std::vector<SectorBookmark>& marks) {
  const FileSystemInfo& fs = *partition.filesystem;
  // A disk formatted without a table has its volume at sector 0, a partition of no number.
  const std::string name = partition.number != 0 ? "p" + Dec(partition.number) : "0";
  // Addresses are relative to the partition: for p2 starting at 2048, sector 2048 is "p2" and 2054
  // is "p2+6". A volume at sector 0 without a number uses the plain sector number instead.
  auto into = [&name, &partition](uint64_t lba) {
    return lba == partition.start ? name
           : name == "0"          ? Dec(lba)
                                  : name + "+" + Dec(lba - partition.start);
  };
  // At least 1, as both divisions below use it as the divisor.
  const uint32_t sector_size = std::max<uint32_t>(map.logical_sector_size, 1);
  // A file system with a decoder name is treated as one with a boot sector; the others fall
  // through to the superblock and swap cases.
  if (!fs.decoder.empty()) {
    const std::string system = BootSectorName(fs);
    marks.push_back({name, partition.start, system + " boot sector"});
    if (fs.backup_sector)
      marks.push_back({into(*fs.backup_sector), *fs.backup_sector, system + " backup boot sector"});
    const std::optional<uint64_t> bytes_per_sector = FieldNumber(fs, "BytesPerSector");
    const std::optional<uint64_t> fsinfo = FieldNumber(fs, "FsInfoSector");
    // In FAT32, 0 and FFFFh both mean that there is no FSInfo sector. A volume sector smaller than
    // the disk's would make the scale below 0.
    if (system == "FAT32" && fsinfo && bytes_per_sector && *fsinfo != 0 && *fsinfo != 0xFFFF &&
        *bytes_per_sector >= sector_size) {
      // FsInfoSector counts the volume's own sectors: with 4096 bytes per sector on a 512-byte
      // disk the scale is 8, so FSInfo sector 1 lies 8 disk sectors after the start.
      const uint64_t scale = *bytes_per_sector / sector_size;
      const uint64_t at = partition.start + *fsinfo * scale;
      marks.push_back({into(at), at, "FAT32 FSInfo sector"});
    }
    return;
  }
  // Both lie 1024 bytes in: the third 512-byte sector, or inside the first 4096-byte one.
  const uint64_t at = partition.start + kSuperblockByte / sector_size;
  if (fs.type == "ext2" || fs.type == "ext3" || fs.type == "ext4")
    marks.push_back({into(at), at, fs.type + " superblock"});
  else if (fs.type == "swap")
    marks.push_back({into(at), at, "swap header"});
}

}  // namespace

std::vector<SectorBookmark> SectorBookmarks(const DiskMap& map) {
  std::vector<SectorBookmark> marks;
  const bool mbr = map.table_kind == TableKind::kMbr || map.table_kind == TableKind::kHybrid ||
                   (map.table_kind == TableKind::kGpt && map.mbr_signature);
  if (mbr) {
    // Named by its entries, as the sector itself is: a disk whose GPT is not found in this
    // sector size still has a protective MBR.
    const bool protective =
        std::all_of(map.mbr_slots.begin(), map.mbr_slots.end(),
                    [](const MbrSlot& s) { return s.type == 0 || s.type == 0xEE; }) &&
        std::any_of(map.mbr_slots.begin(), map.mbr_slots.end(),
                    [](const MbrSlot& s) { return s.type == 0xEE; });
    // The name must match the one MbrFields gives: protective needs at least one EEh slot and no
    // other used type.
    marks.push_back({"mbr", 0, protective ? "protective MBR" : "MBR"});
  }
  if (map.gpt) {
    const GptCopy& primary = map.gpt->primary;
    const GptCopy& backup = map.gpt->backup;
    if (primary.header) {
      marks.push_back({"gpt", primary.lba, "GPT header"});
      // The array is marked only if the header passes HoldsEntries; its address is the bare sector
      // number, as it has no name of its own.
      if (HoldsEntries(*primary.header))
        marks.push_back(
            {Dec(primary.header->entries_lba), primary.header->entries_lba, "GPT entries"});
    }
    if (backup.header) {
      marks.push_back({"backup-gpt", backup.lba, "GPT backup header"});
      if (HoldsEntries(*backup.header))
        marks.push_back(
            {Dec(backup.header->entries_lba), backup.header->entries_lba, "GPT backup entries"});
    }
  }
  const std::vector<uint64_t> records = ExtendedBootRecords(map);
  // The numbers follow the order ExtendedBootRecords returns, fixed before the sort below.
  for (size_t i = 0; i < records.size(); ++i)
    marks.push_back({"ebr" + Dec(static_cast<uint64_t>(i + 1)), records[i], "EBR"});
  for (const MapPartition& partition : map.partitions) {
    if (partition.filesystem && partition.filesystem->Found())
      AddFileSystem(map, partition, marks);
  }
  if (map.sector_zero_filesystem && !map.sector_zero_filesystem->decoder.empty()) {
    // A volume without a partition table is wrapped in a partition so that AddFileSystem can serve
    // it too; the number is left unset, which selects the plain sector addresses.
    MapPartition whole;
    whole.size = map.sector_count;
    whole.filesystem = map.sector_zero_filesystem;
    AddFileSystem(map, whole, marks);
  }
  // The sort is stable, so marks on the same sector keep the order they were added in, table
  // structures before file systems.
  std::stable_sort(marks.begin(), marks.end(),
                   [](const SectorBookmark& a, const SectorBookmark& b) { return a.lba < b.lba; });
  return marks;
}

std::string BookmarkText(const SectorBookmark& bookmark) {
  return bookmark.name + "  " + bookmark.structure + "  (" + Dec(bookmark.lba) + ")";
}

}  // namespace bootlens
