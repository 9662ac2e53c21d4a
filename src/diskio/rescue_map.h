// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace bootlens {

// One block of a GNU ddrescue mapfile: `size` bytes from byte `pos` of the rescued disk, and
// what ddrescue knows of them: '+' finished, '?' non-tried, '*' non-trimmed, '/' non-scraped,
// '-' bad sector.
struct RescueMapBlock {
  uint64_t pos = 0;
  uint64_t size = 0;
  char status = '?';

  uint64_t End() const { return pos + size; }
};

// A mapfile as ddrescue writes it beside its image: the blocks in order, none overlapping.
struct RescueMap {
  std::vector<RescueMapBlock> blocks;
  uint64_t current_pos = 0;
  char current_status = '?';

  // The byte after the last block: the size of the disk ddrescue read.
  uint64_t End() const { return blocks.empty() ? 0 : blocks.back().End(); }
};

// A parsed mapfile, or why it is none: the line (1 for the first) and what is wrong with it.
struct RescueMapParse {
  std::optional<RescueMap> map;
  int line = 0;
  std::string error;
};

// No mapfile has more blocks than this: one block per bad sector of a 4 TB disk failing every
// other sector would be past it, and a map that large is refused, not held.
constexpr size_t kMaxRescueMapBlocks = 4'000'000;

// Reads a mapfile: '#' comment lines and blank lines anywhere; first the current position line
// ("pos status" or "pos status pass"), then one "pos size status" line per block. Numbers are
// decimal, hexadecimal (0x...) or octal (0...), as ddrescue reads them.
RescueMapParse ParseRescueMap(std::istream& in);

// The sectors of a disk of `sector_size`-byte sectors that a map does not call rescued: every
// sector not wholly inside '+' blocks, in runs with the status that makes them so (a bad
// sector before a non-scraped, non-trimmed or non-tried part of the same sector).
struct UnrescuedRun {
  uint64_t first = 0;
  uint64_t last = 0;
  char status = '?';
};
std::vector<UnrescuedRun> UnrescuedSectors(const RescueMap& map, uint32_t sector_size);

// "bad sector", "never tried", "non-trimmed", "non-scraped": what a block's status says.
std::string RescueStatusText(char status);

}  // namespace bootlens
