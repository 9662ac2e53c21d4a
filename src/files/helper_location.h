// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace bootlens {

// Where bootlens-files, the program listings and copies run in, lies: beside an installed
// program in its libexec folder, or in the build tree for a program run from it.
std::string FilesHelperPath();

}  // namespace bootlens
