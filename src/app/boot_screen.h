// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/boot_command.h"
#include "app/colour.h"

namespace bootlens {

// What the Boot tab shows of one drive: the verdict caption on its colour, then each location
// with its chain, then the findings.
struct BootScreen {
  std::string caption;  // "BOOTS - BIOS: GRUB 2 boot.img in sector 0, ..."
  Colour colour;
  std::vector<std::string> lines;     // the verdict lines, each location and its chain
  std::vector<std::string> findings;  // "none" when there are none
};

// The background of the verdict, as the health verdict's: green when a chain is whole, red
// when broken, grey for a data disk or what cannot be told.
Colour BootVerdictColour(BootVerdictLevel level);

// The screen of drive `drive_number`'s analysis, or of no such drive.
BootScreen BuildBootScreen(const std::optional<DriveBoot>& boot, int drive_number);

}  // namespace bootlens
