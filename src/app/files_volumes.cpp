// SPDX-License-Identifier: Apache-2.0
#include "app/files_volumes.h"

#include <algorithm>
#include <array>

#include "diskmap/iec_size.h"
#include "sectorview/lba_expression.h"

namespace bootlens {
namespace {

// libblkid's names of what a partition may hold that is no file system.
bool HoldsFiles(const std::string& type) {
  // The comparison below is exact, including case, so these must be spelt just as the type
  // arrives.
  constexpr std::array<const char*, 5> kNoFiles = {"swap", "crypto_LUKS", "LVM2_member",
                                                   "linux_raid_member", "BitLocker"};
  // An empty type means nothing was recognised and counts as holding no files.
  return !type.empty() && std::none_of(kNoFiles.begin(), kNoFiles.end(),
                                       [&](const char* name) { return type == name; });
}

std::string FileSystemText(const std::string& type, const std::string& version,
                           const std::string& label) {
  // Type "vfat", version "FAT32" and label "DATA" give: vfat FAT32 "DATA".
  std::string text = type;
  if (!version.empty())
    text += " " + version;
  if (!label.empty())
    text += " \"" + label + "\"";
  return text;
}

}  // namespace

std::vector<FilesVolume> FilesVolumes(const DiskMap& map, const std::vector<ScanFind>& finds) {
  std::vector<FilesVolume> volumes;
  // A disk without a table whose sector 0 starts a file system (a stick formatted whole).
  if (const std::optional<FileSystemInfo>& whole = map.sector_zero_filesystem;
      whole && HoldsFiles(whole->type)) {
    // The file system starts at sector 0, and the size shown is that of the whole disk.
    volumes.push_back({"disk", 0,
                       "disk: sector 0, " +
                           FileSystemText(whole->type, whole->version, whole->label) + ", " +
                           IecSize(map.sector_count * map.logical_sector_size)});
  }
  for (const MapPartition& p : map.partitions) {
    if (!p.filesystem || !HoldsFiles(p.filesystem->type))
      continue;
    // Uses the partition's own number, not its place in this list, so the name stays right when
    // partitions before it are skipped.
    const std::string name = "p" + std::to_string(p.number);
    volumes.push_back(
        {name, p.start,
         name + ": sector " + std::to_string(p.start) + ", " +
             FileSystemText(p.filesystem->type, p.filesystem->version, p.filesystem->label) + ", " +
             IecSize(p.size * map.logical_sector_size)});
  }
  // What the map found in its gaps, behind no table entry.
  for (size_t i = 0; i < map.lost_volumes.size(); ++i) {
    const LostVolume& lost = map.lost_volumes[i];
    // A volume that the search found at the same start is left to the loop over the finds, so that
    // it is not offered twice.
    const bool found_again = std::any_of(finds.begin(), finds.end(),
                                         [&](const ScanFind& f) { return f.start == lost.start; });
    if (lost.extended_boot_records > 0 || !HoldsFiles(lost.filesystem.type) || found_again)
      continue;
    // Numbered by its place among all lost volumes, skipped ones included: if the first is
    // skipped, the second is still "lost 2". The finds below are numbered the same way.
    const std::string name = "lost " + std::to_string(i + 1);
    std::string text =
        name + ": sector " + std::to_string(lost.start) + ", " +
        FileSystemText(lost.filesystem.type, lost.filesystem.version, lost.filesystem.label);
    // The length of a lost volume may be unknown; the size is then left out.
    if (lost.sectors)
      text += ", " + IecSize(*lost.sectors * map.logical_sector_size);
    volumes.push_back({name, lost.start, text + " (in no table)"});
  }
  for (size_t i = 0; i < finds.size(); ++i) {
    const ScanFind& f = finds[i];
    if (!HoldsFiles(f.type))
      continue;
    const std::string name = "find " + std::to_string(i + 1);
    std::string text = name + ": sector " + std::to_string(f.start) + ", " +
                       FileSystemText(f.type, f.version, f.label) + ", " +
                       IecSize(f.sectors * map.logical_sector_size);
    // Finds that a table covers are listed too, just without this remark.
    if (f.in_table == TableCover::kNone)
      text += " (in no table)";
    volumes.push_back({name, f.start, text});
  }
  return volumes;
}

// Turns typed text into a start sector. On failure the result holds no sector but a message,
// either the parser's own or the one about the disk's end; on success the message is empty.
FilesStart ParseFilesStart(const std::string& text, const DiskMap& map) {
  const LbaChoice choice = ParseLba(text, map);
  if (!choice.lba)
    return {std::nullopt, choice.error};
  // Sectors count from 0, so on a disk of 1000 sectors 999 is accepted and 1000 refused. A sector
  // count of 0 turns the test off, which also keeps the subtraction below from wrapping.
  if (map.sector_count != 0 && *choice.lba >= map.sector_count) {
    return {std::nullopt, "sector " + std::to_string(*choice.lba) +
                              " lies past the disk's last sector, " +
                              std::to_string(map.sector_count - 1)};
  }
  return {choice.lba, ""};
}

}  // namespace bootlens
