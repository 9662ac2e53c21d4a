// SPDX-License-Identifier: Apache-2.0
#include "app/sector_screen.h"

#include <array>

#include "sectorview/sector_page_lines.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Turns one sector page into display text, colours and byte ranges. MakeSectorScreen builds the
// heading, then the hex lines, then a table row per structure field, with a highlight where the
// field's bytes lie in the sector. Each row keeps its highlight's index, which HighlightsPicking
// follows to recolour a picked field. HexPositionOf computes columns from the layout HexLine
// writes, so the two must change together.
constexpr uint32_t kBytesPerLine = 16;
constexpr int kHexStart = 6;                        // after "OOOO  "
constexpr int kCharStart = kHexStart + 16 * 3 + 1;  // after the hex and one more blank

// Pale colours that keep black text readable and tell neighbouring fields apart.
constexpr std::array<Colour, 6> kPalette = {Colour::Rgb(255, 236, 160), Colour::Rgb(190, 230, 255),
                                            Colour::Rgb(200, 245, 200), Colour::Rgb(240, 210, 255),
                                            Colour::Rgb(255, 214, 180), Colour::Rgb(210, 225, 235)};

std::string HexLine(const std::vector<uint8_t>& bytes, uint32_t at) {
  std::string line = Hex(at, 4) + "  ";
  std::string chars;
  for (uint32_t i = at; i < at + kBytesPerLine && i < bytes.size(); ++i) {
    line += Hex(bytes[i], 2) + " ";
    // Bytes outside 0x20 to 0x7E become dots, so every byte takes exactly one character column.
    chars += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
  }
  return line + " " + chars;
}

}  // namespace

HexPosition HexPositionOf(uint32_t index) {
  const int column = static_cast<int>(index % kBytesPerLine);
  return {static_cast<int>(index / kBytesPerLine), kHexStart + 3 * column, kCharStart + column};
}

std::vector<std::string> FieldColumnTitles() {
  return {"Field", "Check", "Value", "Offset", "Length", "Raw"};
}

Colour FieldColour(size_t index) {
  return kPalette[index % kPalette.size()];
}

SectorScreen MakeSectorScreen(const SectorPage& page, uint32_t sector_size, uint64_t sector_count) {
  SectorScreen screen;
  screen.lba = page.lba;
  screen.heading = "Sector " + Dec(page.lba);
  // A count of 0 leaves the range out; subtracting 1 from it would wrap around.
  if (sector_count > 0)
    screen.heading += " of 0.." + Dec(sector_count - 1);
  screen.heading += " at byte " + Hex(page.lba * sector_size, 1) + "h: ";
  if (!page.Read()) {
    screen.heading += "not read";
    screen.error = page.error_text;
    return screen;
  }
  screen.heading += page.structure.Recognised() ? page.structure.name : "no structure recognised";
  for (uint32_t at = 0; at < page.bytes.size(); at += kBytesPerLine)
    screen.hex_lines.push_back(HexLine(page.bytes, at));
  const std::vector<StructureField>& fields = page.structure.fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    const StructureField& field = fields[i];
    // A failed field still uses up its turn, so its neighbours keep their colours.
    const Colour colour = field.check == FieldCheck::kFailed ? kFailedField : FieldColour(i);
    int highlight = -1;
    if (field.length > 0 && field.offset < page.bytes.size()) {
      // Cuts a field that runs past the end: offset 508 and length 8 in 512 bytes give 4. The
      // offset test above keeps the subtraction from wrapping.
      const uint32_t length =
          std::min<uint32_t>(field.length, static_cast<uint32_t>(page.bytes.size()) - field.offset);
      // Taken before the push, so it is the new entry's index; it falls behind the row number once
      // a field has no highlight.
      highlight = static_cast<int>(screen.highlights.size());
      screen.highlights.push_back({field.offset, length, colour});
    }
    screen.rows.push_back({{field.name, FieldCheckLine(field), field.value, Dec(field.offset),
                            Dec(field.length), FieldRawText(field)},
                           field.check,
                           colour,
                           highlight});
  }
  return screen;
}

std::vector<ByteHighlight> HighlightsPicking(const SectorScreen& screen, int row) {
  // Recolours a copy, so the field's own colour is back when another row is picked.
  std::vector<ByteHighlight> highlights = screen.highlights;
  if (row >= 0 && static_cast<size_t>(row) < screen.rows.size()) {
    const int picked = screen.rows[static_cast<size_t>(row)].highlight;
    if (picked >= 0)
      highlights[static_cast<size_t>(picked)].colour = kPickedField;
  }
  return highlights;
}

}  // namespace bootlens
