// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>

namespace bootlens {

// The text of a fixed-width character field: up to `count` bytes, ending early at the first
// byte below 20h. Bytes 80h..FFh are Windows-1252 characters and come out as UTF-8.
std::string CharFieldToText(const uint8_t* field, int field_length, int count);

}  // namespace bootlens
