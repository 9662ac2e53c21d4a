// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

namespace bootlens {

// A text as a drive or the system keeps it (8-bit Windows-1252 bytes, ASCII by the drives'
// own rules) as UTF-8, so that reports and JSON never carry invalid sequences.
std::string DriveTextUtf8(std::string_view bytes);

// A path as given: kept when it is valid UTF-8, else read as Windows-1252 like a drive text.
std::string PathTextUtf8(std::string_view path);

}  // namespace bootlens
