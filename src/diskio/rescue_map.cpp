// SPDX-License-Identifier: Apache-2.0
#include "diskio/rescue_map.h"

#include <algorithm>
#include <string_view>

namespace bootlens {
namespace {

// ddrescue writes lines of a few dozen characters; a longer one is no mapfile's.
constexpr size_t kMaxLineBytes = 1024;

// A number as ddrescue writes and reads it: decimal, 0x hexadecimal or 0 octal, unsigned.
std::optional<uint64_t> ParseNumber(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.size() > 1 && text[0] == '0') {
    base = 8;
    text.remove_prefix(1);
  }
  if (text.empty())
    return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    int digit = 0;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    if (digit >= base || value > (UINT64_MAX - static_cast<uint64_t>(digit)) / base)
      return std::nullopt;
    value = value * base + static_cast<uint64_t>(digit);
  }
  return value;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t at = 0;
  while (at < line.size()) {
    const size_t start = line.find_first_not_of(" \t\r", at);
    if (start == std::string_view::npos)
      break;
    const size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
    fields.push_back(line.substr(start, end - start));
    at = end;
  }
  return fields;
}

bool IsOneOf(std::string_view field, std::string_view characters) {
  return field.size() == 1 && characters.find(field[0]) != std::string_view::npos;
}

// Reads one line of at most kMaxLineBytes; false at the end of the input or past the bound
// (`too_long` then says which).
bool ReadLine(std::istream& in, std::string& line, bool& too_long) {
  line.clear();
  too_long = false;
  char c = 0;
  bool any = false;
  while (in.get(c)) {
    any = true;
    if (c == '\n')
      return true;
    if (line.size() == kMaxLineBytes) {
      too_long = true;
      return false;
    }
    line.push_back(c);
  }
  return any;
}

int StatusRank(char status) {
  switch (status) {
    case '-':
      return 4;
    case '/':
      return 3;
    case '*':
      return 2;
    case '?':
      return 1;
    default:
      return 0;
  }
}

}  // namespace

RescueMapParse ParseRescueMap(std::istream& in) {
  RescueMapParse result;
  RescueMap map;
  bool have_position = false;
  std::string line;
  bool too_long = false;
  int number = 0;
  const auto fail = [&](std::string error) {
    result.line = number;
    result.error = std::move(error);
    return result;
  };
  while (true) {
    ++number;
    if (!ReadLine(in, line, too_long)) {
      if (too_long)
        return fail("a line longer than " + std::to_string(kMaxLineBytes) + " characters");
      break;
    }
    const std::vector<std::string_view> fields = Fields(line);
    if (fields.empty() || fields[0][0] == '#')
      continue;
    if (!have_position) {
      if (fields.size() < 2 || fields.size() > 3)
        return fail("the current position line needs 2 or 3 fields (pos status [pass])");
      const auto pos = ParseNumber(fields[0]);
      if (!pos)
        return fail("'" + std::string(fields[0]) + "' is not a position");
      if (!IsOneOf(fields[1], "?*/-FG+"))
        return fail("'" + std::string(fields[1]) + "' is not a current status (?*/-FG+)");
      if (fields.size() == 3 && !ParseNumber(fields[2]))
        return fail("'" + std::string(fields[2]) + "' is not a pass number");
      map.current_pos = *pos;
      map.current_status = fields[1][0];
      have_position = true;
      continue;
    }
    if (fields.size() != 3)
      return fail("a block line needs 3 fields (pos size status)");
    const auto pos = ParseNumber(fields[0]);
    const auto size = ParseNumber(fields[1]);
    if (!pos)
      return fail("'" + std::string(fields[0]) + "' is not a position");
    if (!size || *size == 0)
      return fail("'" + std::string(fields[1]) + "' is not a block size");
    if (*size > UINT64_MAX - *pos)
      return fail("the block runs past the largest position");
    if (!IsOneOf(fields[2], "?*/-+"))
      return fail("'" + std::string(fields[2]) + "' is not a block status (?*/-+)");
    if (!map.blocks.empty() && *pos < map.blocks.back().End()) {
      return fail(*pos < map.blocks.back().pos ? "the block starts before the one above it"
                                               : "the block overlaps the one above it");
    }
    if (map.blocks.size() == kMaxRescueMapBlocks)
      return fail("more than " + std::to_string(kMaxRescueMapBlocks) + " blocks");
    map.blocks.push_back({*pos, *size, fields[2][0]});
  }
  if (!have_position)
    return fail("no current position line: not a ddrescue mapfile");
  if (map.blocks.empty())
    return fail("no blocks");
  result.map = std::move(map);
  return result;
}

std::vector<UnrescuedRun> UnrescuedSectors(const RescueMap& map, uint32_t sector_size) {
  std::vector<UnrescuedRun> runs;
  if (sector_size == 0)
    return runs;
  // Regions come in order and never overlap, so a region shares at most its first sector with
  // the run before it; that sector takes the worse of the two statuses.
  const auto mark = [&](uint64_t first_byte, uint64_t end_byte, char status) {
    uint64_t first = first_byte / sector_size;
    const uint64_t last = (end_byte - 1) / sector_size;
    if (!runs.empty() && runs.back().last >= first) {
      UnrescuedRun& previous = runs.back();
      if (StatusRank(status) > StatusRank(previous.status)) {
        if (previous.first == previous.last) {
          previous.status = status;
        } else {
          --previous.last;
          runs.push_back({first, first, status});
        }
      }
      if (first == last)
        return;
      ++first;
    }
    runs.push_back({first, last, status});
  };
  uint64_t expected = 0;
  for (const RescueMapBlock& block : map.blocks) {
    if (block.pos > expected)
      mark(expected, block.pos, '?');  // no block covers it: never tried
    if (block.status != '+')
      mark(block.pos, block.End(), block.status);
    expected = block.End();
  }
  // Neighbouring runs of one status become one.
  std::vector<UnrescuedRun> joined;
  for (const UnrescuedRun& run : runs) {
    if (!joined.empty() && joined.back().status == run.status &&
        joined.back().last + 1 == run.first)
      joined.back().last = run.last;
    else
      joined.push_back(run);
  }
  return joined;
}

std::string RescueStatusText(char status) {
  switch (status) {
    case '-':
      return "bad sector";
    case '/':
      return "non-scraped";
    case '*':
      return "non-trimmed";
    case '?':
      return "never tried";
    default:
      return "rescued";
  }
}

}  // namespace bootlens
