// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>

#include "diskmap/disk_map.h"

namespace bootlens {

// The map of drive `drive_number` of the active catalogue; nullopt when the number names no
// drive.
std::optional<DiskMap> MapOfDrive(int drive_number);

}  // namespace bootlens
