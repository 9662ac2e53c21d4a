// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace bootlens {

// A message box text with every line break as "\n": commands write "\r\n" and lone "\r" too.
std::string MessageLineBreaks(std::string text);

}  // namespace bootlens
