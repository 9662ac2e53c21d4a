// SPDX-License-Identifier: Apache-2.0
#include "bootsector/sector_dump.h"

#include <string>

#include "text/number_format.h"
#include "text/windows1252.h"

namespace bootlens {

// Replaces the content of a pane with a sector shown as hex or as text, sixteen bytes to a line. A
// line is appended only once it is full, so the sector's length must be a multiple of 16 for its
// last bytes to appear.
int32_t ShowSectorHex(TextPane& pane, const SectorBuffer& sector) {
  // Hidden while filled so that the pane is laid out once.
  pane.SetVisible(false);
  pane.Clear();
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string line;
  for (size_t i = 0; i < sector.size(); ++i) {
    line += kDigits[sector[i] >> 4];
    line += kDigits[sector[i] & 0xF];
    line += ' ';
    if (i % 16 == 15) {
      // Here i is the last byte of the row, so i - 15 is the offset of its first: at i = 31 the
      // row starts with 010.
      pane.Append(Hex(i - 15, 3) + " - " + line);
      line.clear();
    }
  }
  pane.SetVisible(true);
  return 0;
}

int32_t ShowSectorAscii(TextPane& pane, const SectorBuffer& sector) {
  pane.Clear();
  std::string line;
  for (size_t i = 0; i < sector.size(); ++i) {
    const uint8_t b = sector[i];
    line += IsWindows1252AlphaNumeric(b) ? Windows1252ToUtf8(b) : std::string(".");
    // A blank follows bytes 8 and 16, so each line has 18 characters and ends in a blank.
    if ((i + 1) % 8 == 0)
      line += ' ';
    if ((i + 1) % 16 == 0) {
      pane.Append(line);
      line.clear();
    }
  }
  return 0;
}

}  // namespace bootlens
