#include "app/boot_command.h"

#include "boot/analyse_boot.h"
#include "diskio/drive_catalogue.h"
#include "diskmap/build_disk_map.h"

namespace bootlens {

std::optional<DriveBoot> BootOfDrive(int drive_number) {
  const std::optional<DiskContext> disk = ActiveCatalogue().OpenContext(drive_number);
  if (!disk)
    return std::nullopt;
  DriveBoot boot{BuildDiskMap(*disk), {}};
  boot.analysis = AnalyseBoot(*disk, boot.map);
  return boot;
}

}  // namespace bootlens
