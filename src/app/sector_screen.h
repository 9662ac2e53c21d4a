// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/colour.h"
#include "sectorview/sector_page.h"

namespace bootlens {

// Where byte `index` of a sector stands in the browser's hex lines: sixteen bytes a line,
// "OOOO  XX XX ... XX  cccccccccccccccc", as the MBR pane shows them with the characters
// beside the hex.
struct HexPosition {
  int line = 0;
  int hex_column = 0;   // the first of the byte's two digits
  int char_column = 0;  // its character
};
HexPosition HexPositionOf(uint32_t index);

// A run of bytes in the hex drawn in a colour: one field of the structure.
struct ByteHighlight {
  uint32_t offset = 0;
  uint32_t length = 0;
  Colour colour;
};

// One row of the field table: its cells and whether its check failed, passed or was none.
struct FieldRow {
  // Field, check, value, offset, length, raw: what tells a broken field first, the bytes
  // last (they are coloured in the hex beside).
  std::vector<std::string> cells;
  FieldCheck check = FieldCheck::kNone;
  Colour colour;       // the field's colour in the hex
  int highlight = -1;  // its bytes in the screen's highlights; -1 when none lie in the sector
};

// Everything the Sectors page shows of one sector, ready for the widgets: never the bytes of
// a sector that was not read.
struct SectorScreen {
  uint64_t lba = 0;
  std::string heading;  // "Sector 2048 of 0..131071 at byte 100000h: FAT32 boot sector"
  std::string error;    // the read error; then hex_lines and rows are empty
  std::vector<std::string> hex_lines;
  std::vector<ByteHighlight> highlights;
  std::vector<FieldRow> rows;
};

// The field table's column titles.
std::vector<std::string> FieldColumnTitles();

// The screen of `page`; `sector_count` gives the heading the disk's last sector.
SectorScreen MakeSectorScreen(const SectorPage& page, uint32_t sector_size, uint64_t sector_count);

// The highlights of `screen` with row `row`'s bytes drawn in kPickedField instead of their own
// colour, so that a field picked in the table stands out in the hex.
std::vector<ByteHighlight> HighlightsPicking(const SectorScreen& screen, int row);
constexpr Colour kPickedField = Colour::Rgb(0, 90, 200);

// Fields take these colours in turn; a failed field is drawn in kFailedField whatever its turn.
Colour FieldColour(size_t index);
constexpr Colour kFailedField = Colour::Rgb(255, 120, 120);

}  // namespace bootlens
