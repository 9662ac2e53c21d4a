// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>

namespace bootlens {

// Byte texts from disk are 8-bit Windows-1252 texts; panes hold UTF-8.
std::string Windows1252ToUtf8(uint8_t byte);

// Whether the byte is a letter or a digit of Windows-1252.
bool IsWindows1252AlphaNumeric(uint8_t byte);

}  // namespace bootlens
