// SPDX-License-Identifier: Apache-2.0
#include "app/boot_command.h"

#include <list>

#include "boot/analyse_boot.h"
#include "boot/boot_verdict.h"
#include "diskio/drive_catalogue.h"
#include "diskmap/build_disk_map.h"

namespace bootlens {
namespace {

// The firmware's entries located on every drive: the analysed one as already read, the others
// mapped for their partition GUIDs and EFI system partitions.
FirmwareEntries LocatedEntries(const std::filesystem::path& efivars, int drive_number,
                               const DiskMap& own_map, const std::vector<EspReport>& own_esps) {
  FirmwareEntries entries = ReadFirmwareEntries(efivars);
  // A list keeps its elements in place as it grows, which the pointers stored in `disks` depend
  // on. In a vector, a later emplace_back could move the earlier maps and leave those pointers
  // dangling.
  std::list<std::pair<DiskMap, std::vector<EspReport>>> others;
  std::vector<DiskForEntries> disks = {{&own_map, &own_esps}};
  const DriveCatalogue& catalogue = ActiveCatalogue();
  for (int n = 0; n < catalogue.Count(); ++n) {
    // This drive already stands first in `disks` with the caller's map, so it is neither read
    // again nor entered twice.
    if (n == drive_number)
      continue;
    const std::optional<DiskContext> disk = catalogue.OpenContext(n);
    if (!disk)
      continue;
    DiskMap map = BuildDiskMap(*disk);
    std::vector<EspReport> esps = ReadEfiSystemPartitions(*disk, map);
    others.emplace_back(std::move(map), std::move(esps));
    // The pointers go to the stored pair, not to `map` and `esps`, which are moved from and end
    // with this pass of the loop.
    disks.push_back({&others.back().first, &others.back().second});
  }
  LocateFirmwareEntries(entries, disks);
  return entries;
}

}  // namespace

void AddFirmwareEntries(int drive_number, const DiskMap& map, BootAnalysis& analysis,
                        const std::filesystem::path& efivars) {
  std::error_code error;
  // With the error code overload a failed lookup gives false instead of throwing, so the analysis
  // is then left as it was.
  if (std::filesystem::is_directory(efivars, error))
    JudgeFirmwareEntries(LocatedEntries(efivars, drive_number, map, analysis.esps), analysis);
}

std::optional<DriveBoot> BootOfDrive(int drive_number, const std::filesystem::path& efivars) {
  const std::optional<DiskContext> disk = ActiveCatalogue().OpenContext(drive_number);
  if (!disk)
    return std::nullopt;
  DriveBoot boot{BuildDiskMap(*disk), {}};
  boot.analysis = AnalyseBoot(*disk, boot.map);
  // This must follow AnalyseBoot, because the partitions in `analysis.esps` are handed on for
  // locating the entries.
  AddFirmwareEntries(drive_number, boot.map, boot.analysis, efivars);
  return boot;
}

}  // namespace bootlens
