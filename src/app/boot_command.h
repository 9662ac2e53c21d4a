// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <optional>

#include "boot/boot_analysis.h"
#include "boot/firmware_entries.h"
#include "diskmap/disk_map.h"

namespace bootlens {

// A drive's map and the boot analysis made from it.
struct DriveBoot {
  DiskMap map;
  BootAnalysis analysis;
};

// The boot analysis of drive `drive_number` of the active catalogue; nullopt when the number
// names no drive. Where `efivars` exists (the machine runs UEFI) the firmware's boot entries
// are read from it and located on every drive of the catalogue.
// Adds the firmware's boot entries to `analysis` of drive `drive_number` (whose map is `map`)
// where `efivars` exists, located on every drive of the catalogue; nothing elsewhere.
void AddFirmwareEntries(int drive_number, const DiskMap& map, BootAnalysis& analysis,
                        const std::filesystem::path& efivars = kEfivarsDirectory);

std::optional<DriveBoot> BootOfDrive(int drive_number,
                                     const std::filesystem::path& efivars = kEfivarsDirectory);

}  // namespace bootlens
