// SPDX-License-Identifier: Apache-2.0
#include "sectorview/sector_page_lines.h"

#include <algorithm>

#include "sectorview/field_list.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Renders a sector page as plain text: a heading, a hex dump, then a table of decoded fields.
// SectorPageLines drives the rest, and stops early for a failed read, after the error text, and
// for an unrecognised sector, after the dump. The field table takes its raw bytes from
// FieldRawText and its verdict from FieldCheckLine.
constexpr size_t kLineBytes = 16;
constexpr size_t kRawShown = 16;  // a longer field's bytes end in "..."

std::string LowerHex(uint64_t value, int digits) {
  std::string text = Hex(value, digits);
  // The lambda takes unsigned char because std::tolower is undefined for negative values other
  // than EOF.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string HexdumpLine(std::span<const uint8_t> bytes, uint64_t offset) {
  std::string line = LowerHex(offset, 8) + "  ";
  for (size_t i = 0; i < kLineBytes; ++i) {
    // A missing byte is padded with three spaces, the width of two digits and a blank, so that the
    // text column of a short last line stays aligned.
    line += i < bytes.size() ? LowerHexBytes(bytes.subspan(i, 1)) + " " : "   ";
    if (i == 7)
      line += ' ';
  }
  line += " |";
  for (const uint8_t b : bytes)
    line += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
  return line + "|";
}

std::string Padded(std::string text, size_t width) {
  if (text.size() < width)
    text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

std::string FieldRawText(const StructureField& field) {
  // No raw bytes means one of two things, told apart by the length: 0 is a check on the structure
  // as a whole, anything else a field lying beyond this sector.
  if (field.raw.empty())
    return field.length == 0 ? "-" : "(past this sector)";
  const size_t shown = std::min(field.raw.size(), kRawShown);
  return BytesText(std::span(field.raw).first(shown)) + (field.raw.size() > shown ? " ..." : "");
}

std::vector<std::string> HexdumpLines(std::span<const uint8_t> bytes, uint64_t first_byte) {
  std::vector<std::string> lines;
  bool squeezing = false;
  for (size_t at = 0; at < bytes.size(); at += kLineBytes) {
    const auto line = bytes.subspan(at, std::min(kLineBytes, bytes.size() - at));
    // Only full lines are squeezed, each compared with the 16 bytes just before it, so that 16
    // must stay equal to kLineBytes. A sector of 512 zero bytes gives one line, one "*" and the
    // closing offset.
    if (at > 0 && line.size() == kLineBytes &&
        std::equal(line.begin(), line.end(),
                   bytes.begin() + static_cast<std::ptrdiff_t>(at) - 16)) {
      if (!squeezing)
        lines.emplace_back("*");
      squeezing = true;
      continue;
    }
    squeezing = false;
    lines.push_back(HexdumpLine(line, first_byte + at));
  }
  // Added even for empty input, and it shows the end when the last lines were squeezed into "*".
  lines.push_back(LowerHex(first_byte + bytes.size(), 8));
  return lines;
}

std::string FieldCheckLine(const StructureField& field) {
  switch (field.check) {
    case FieldCheck::kOk:
      return field.check_note.empty() ? "ok" : "ok: " + field.check_note;
    case FieldCheck::kFailed:
      return "FAILED: " + field.check_note;
    case FieldCheck::kNone:
      break;
  }
  // A field without a check still shows its note, if it has one.
  return field.check_note;
}

std::vector<std::string> SectorPageLines(const SectorPage& page, uint32_t sector_size) {
  std::vector<std::string> lines;
  // Computed in 64 bits: sector 2048 of 512 bytes is byte 1048576, shown as 100000h.
  const uint64_t byte = page.lba * sector_size;
  std::string heading = "Sector " + Dec(page.lba) + " at byte " + Hex(byte, 1) + "h: ";
  if (!page.Read()) {
    lines.push_back(heading + "not read");
    lines.push_back(page.error_text);
    return lines;
  }
  heading += page.structure.Recognised() ? page.structure.name : "no structure recognised";
  lines.push_back(heading);
  // The returned vector lives until the loop ends, so its lines can be moved out.
  for (std::string& line : HexdumpLines(page.bytes, byte))
    lines.push_back(std::move(line));
  if (!page.structure.Recognised())
    return lines;
  lines.emplace_back();
  // Starts at the length of the heading "field", so the column is never narrower than its title;
  // the 6 used below is likewise the length of "offset" and "length".
  size_t name_width = 5;
  for (const StructureField& field : page.structure.fields)
    name_width = std::max(name_width, field.name.size());
  lines.push_back(Padded("field", name_width) + "  offset  length  raw / value / check");
  for (const StructureField& field : page.structure.fields) {
    std::string line = Padded(field.name, name_width) + "  " + Padded(Dec(field.offset), 6) + "  " +
                       Padded(Dec(field.length), 6) + "  " + FieldRawText(field) + "  = " +
                       field.value;
    if (const std::string check = FieldCheckLine(field); !check.empty())
      line += "  [" + check + "]";
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace bootlens
