#pragma once

#include <optional>

#include "boot/boot_analysis.h"
#include "diskmap/disk_map.h"

namespace bootlens {

// A drive's map and the boot analysis made from it.
struct DriveBoot {
  DiskMap map;
  BootAnalysis analysis;
};

// The boot analysis of drive `drive_number` of the active catalogue; nullopt when the number
// names no drive.
std::optional<DriveBoot> BootOfDrive(int drive_number);

}  // namespace bootlens
