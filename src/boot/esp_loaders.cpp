// SPDX-License-Identifier: Apache-2.0
#include "boot/esp_loaders.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "boot/boot_chain.h"
#include "boot/fat_volume.h"

namespace bootlens {
namespace {

// Finds the EFI system partitions of a disk map and lists the .EFI files below the EFI directory
// of those that hold FAT. Each matching partition yields a report, even when its filesystem is
// another or cannot be read. A recursive walk fills the report's loaders, and the limits here
// bound it whatever the directory tree claims.
constexpr int kMaxDepth = 3;
constexpr int kMaxDirectories = 64;

std::string Upper(std::string text) {
  // The unsigned parameter matters: std::toupper is undefined for negative values, which a plain
  // char above 0x7F can be.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// Holds references only, so the disk, volume and report must outlive it. The directory count and
// visited set are shared by the whole recursion, so one object serves one walk.
class EspWalk {
 public:
  EspWalk(const DiskContext& disk, const FatVolume& volume, EspReport& report)
      : disk_(disk), volume_(volume), report_(report) {}

  void Walk(uint32_t cluster, const std::string& path, int depth) {
    // A directory entry leading back to a directory already read (a corrupt or hostile
    // tree) adds nothing new.
    if (++directories_ > kMaxDirectories || depth > kMaxDepth || !visited_.insert(cluster).second)
      return;
    const FatDirectory directory = ReadFatDirectory(disk_, volume_, cluster);
    // Keeps the first error and goes on with whatever entries were read, so one bad directory does
    // not hide the loaders elsewhere.
    if (!directory.error.empty() && report_.error.empty())
      report_.error = path + ": " + directory.error;
    for (const FatDirectoryEntry& entry : directory.entries) {
      const std::string child = path + "\\" + entry.name;
      if (entry.directory) {
        // A directory entry pointing at the root or outside the volume leads nowhere new.
        if (entry.first_cluster >= 2)
          Walk(entry.first_cluster, child, depth + 1);
        continue;
      }
      const std::string upper = Upper(entry.name);
      // The length test guards the subtraction, which would wrap for names shorter than four
      // characters.
      if (upper.size() < 4 || upper.substr(upper.size() - 4) != ".EFI")
        continue;
      EspLoader loader;
      loader.path = child;
      loader.size = entry.size;
      const auto start = ReadFatFileStart(disk_, volume_, entry, 2);
      // Two bytes suffice for the "MZ" mark that PE files begin with; a failed or short read
      // leaves this false.
      loader.pe_image = start && start->size() == 2 && (*start)[0] == 'M' && (*start)[1] == 'Z';
      // Compared in upper case, as FAT names ignore case: \efi\boot\bootx64.efi counts,
      // grubx64.efi beside it does not.
      loader.fallback = Upper(path) == "\\EFI\\BOOT" && upper.starts_with("BOOT");
      report_.loaders.push_back(std::move(loader));
    }
  }

 private:
  const DiskContext& disk_;
  const FatVolume& volume_;
  EspReport& report_;
  int directories_ = 0;
  std::unordered_set<uint32_t> visited_;
};

}  // namespace

bool IsEfiSystemPartition(const MapPartition& partition) {
  // The MBR type byte is consulted only outside GPT, where 0xEF marks an EFI system partition.
  return partition.type == kEspType ||
         (partition.scheme != PartitionScheme::kGpt && partition.mbr_type == 0xEF);
}

std::vector<EspReport> ReadEfiSystemPartitions(const DiskContext& disk, const DiskMap& map) {
  std::vector<EspReport> reports;
  for (const MapPartition& partition : map.partitions) {
    if (!IsEfiSystemPartition(partition))
      continue;
    EspReport report;
    report.partition = partition.number;
    report.start = partition.start;
    report.partition_guid = partition.guid;
    if (partition.filesystem && partition.filesystem->Found())
      report.filesystem = partition.filesystem->type;
    if (report.filesystem == "vfat") {
      const FatVolumeResult opened = OpenFatVolume(disk, partition.start);
      if (!opened.volume) {
        report.error = opened.error;
      } else {
        report.fat_bits = opened.volume->fat_bits;
        const FatDirectory root = ReadFatDirectory(disk, *opened.volume, 0);
        // Set before the walk, which writes an error only into an empty field, so a root directory
        // error is kept.
        report.error = root.error;
        for (const FatDirectoryEntry& entry : root.entries) {
          if (entry.directory && Upper(entry.name) == "EFI" && entry.first_cluster >= 2) {
            report.efi_directory = true;
            // Depth starts at 1 for \EFI, so with a limit of 3 files in \EFI\a\b are listed, but
            // those one level deeper are not.
            EspWalk(disk, *opened.volume, report).Walk(entry.first_cluster, "\\" + entry.name, 1);
          }
        }
      }
    }
    reports.push_back(std::move(report));
  }
  return reports;
}

}  // namespace bootlens
