// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/colour.h"
#include "diskmap/disk_map.h"

namespace bootlens {

// Widths for boxes of the given sizes that fill `total_width`: none narrower than
// `min_width`, and those wider sharing what the narrow ones leave in proportion to their
// sizes, within a pixel. When even the minimum widths do not fit, every box gets its minimum.
std::vector<int> ProportionalWidths(const std::vector<uint64_t>& sizes, int total_width,
                                    int min_width);

enum class BarBoxKind {
  kPartition,   // a primary, GPT or logical partition
  kExtended,    // the frame of an extended partition; its logicals are drawn in the row below
  kFree,        // unallocated space of 1 MiB or more
  kStructure,   // sectors of the tables themselves: MBR, EBR, GPT header and entry array
  kUnexamined,  // inside an extended partition behind a cut chain: neither free nor known used
  kLost,        // a file system no partition lists, found in free space or without a table
};

// One box of the drawn disk: where it is, what it stands for and what it says.
struct BarBox {
  BarBoxKind kind = BarBoxKind::kPartition;
  int row = 0;  // 0 for the disk, 1 for the logical partitions inside an extended one
  int x = 0;
  int width = 0;
  uint64_t start = 0;
  uint64_t end = 0;
  int partition = -1;   // its index in the map's partitions, the row of the map's table
  std::string label;    // written inside where it fits: "1 EFI 34.2 MiB"
  std::string tooltip;  // start, end, size, type and file system
  std::string legend;   // the legend entry it is coloured as: "vfat", "ntfs", "free", ...
  Colour colour;
  std::string fault;  // why it is drawn as a fault: overlapping, past the end, backup GPT
};

// A legend entry: a colour and what it means.
struct BarLegendEntry {
  std::string name;
  Colour colour;
  BarBoxKind kind = BarBoxKind::kPartition;  // drawn with the pattern of its kind
};

// The disk drawn as a bar of `width` pixels: the tables' own sectors, each partition as a box
// proportional to its size but never narrower than `min_box_width`, unallocated space, and in
// a second row the logical partitions of each extended partition below its box, with what a
// cut chain left unexamined. File systems no partition lists are drawn where they lie, as lost
// volumes, in place of the free space they take. Faults are
// boxes with a fault text: partitions that overlap or end past the disk, a backup GPT missing
// or damaged.
struct DiskBar {
  std::vector<BarBox> boxes;
  std::vector<BarLegendEntry> legend;
  bool has_logicals = false;
};

// Structure boxes are this wide; partitions and free space no narrower than the minimum.
constexpr int kStructureBoxWidth = 8;
constexpr int kMinBoxWidth = 24;

DiskBar LayoutDiskBar(const DiskMap& map, int width, int min_box_width = kMinBoxWidth);

// The index of the box under `x` in `row`; -1 for none. Partition boxes win over the
// extended frame they lie in.
int BoxAt(const DiskBar& bar, int row, int x);

}  // namespace bootlens
