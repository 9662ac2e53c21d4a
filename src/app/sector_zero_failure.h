// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

namespace bootlens {

// Why sector 0 of a drive of the active catalogue cannot be read, as lines for standard error
// after the program's name: "drive 0 (disk.img): could not be opened: No such file or
// directory", then what would give access where rights were the reason. Empty when it reads.
std::vector<std::string> SectorZeroFailureLines(int drive_number);

}  // namespace bootlens
