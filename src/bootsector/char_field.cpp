// SPDX-License-Identifier: Apache-2.0
#include "bootsector/char_field.h"

#include "text/windows1252.h"

namespace bootlens {

// Converts a field byte by byte, stopping at `count`, at the field's length or at a control byte,
// whichever comes first.
std::string CharFieldToText(const uint8_t* field, int field_length, int count) {
  std::string text;
  for (int i = 0; i < count && i < field_length; ++i) {
    if (field[i] < 0x20)
      break;
    text += Windows1252ToUtf8(field[i]);
  }
  return text;
}

}  // namespace bootlens
