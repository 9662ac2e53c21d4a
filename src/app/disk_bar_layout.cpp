// SPDX-License-Identifier: Apache-2.0
#include "app/disk_bar_layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "diskmap/disk_map_lines.h"
#include "diskmap/iec_size.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Lays a disk map out as one or two rows of coloured boxes measured in pixels. LayoutDiskBar
// collects items for the top row, and Place sorts them by sector, marks their faults, shares out
// the width through ProportionalWidths and moves the boxes into the bar. The second row is built
// only afterwards, since each extended partition's placed box sets the position and width for what
// lies inside it. The legend comes last, from the finished boxes, and BoxAt later searches those
// same boxes by row and pixel.
constexpr Colour kFreeColour = Colour::Rgb(255, 255, 255);
constexpr Colour kExtendedColour = Colour::Rgb(222, 232, 248);
constexpr Colour kStructureColour = Colour::Rgb(90, 90, 90);
constexpr Colour kNoFileSystemColour = Colour::Rgb(215, 215, 215);
constexpr Colour kUnexaminedColour = Colour::Rgb(200, 200, 200);
constexpr Colour kLostColour = Colour::Rgb(255, 214, 170);

// Colours of the file systems, as libblkid names them; others share one.
Colour FileSystemColour(const std::string& type) {
  struct Entry {
    const char* type;
    Colour colour;
  };
  static constexpr Entry kColours[] = {
      {"vfat", Colour::Rgb(124, 200, 124)},       {"ntfs", Colour::Rgb(110, 156, 232)},
      {"exfat", Colour::Rgb(96, 200, 200)},       {"ext2", Colour::Rgb(246, 196, 120)},
      {"ext3", Colour::Rgb(242, 180, 96)},        {"ext4", Colour::Rgb(238, 162, 72)},
      {"swap", Colour::Rgb(214, 120, 120)},       {"btrfs", Colour::Rgb(196, 160, 230)},
      {"xfs", Colour::Rgb(230, 210, 110)},        {"LVM2_member", Colour::Rgb(180, 150, 110)},
      {"crypto_LUKS", Colour::Rgb(160, 160, 190)}};
  for (const Entry& entry : kColours) {
    if (type == entry.type)
      return entry.colour;
  }
  return Colour::Rgb(190, 190, 160);
}

// A box to place: fixed-width structures, or partitions and free space sized by sectors.
struct Item {
  BarBox box;
  bool fixed = false;
};

// Both ends belong to the box, so 2048 to 2048 is one sector. An end before the start counts as 0
// instead of wrapping round to a huge unsigned number.
uint64_t Sectors(const BarBox& box) {
  return box.end >= box.start ? box.end - box.start + 1 : 0;
}

// The end is inclusive and must not lie before the start, or the count would wrap. Sectors 2048 to
// 4095 are 2048 sectors, which at 512 bytes each make 1 MiB.
std::string ExtentText(uint64_t start, uint64_t end, uint32_t sector_size) {
  const uint64_t count = end - start + 1;
  return "Sectors " + Dec(start) + " to " + Dec(end) + " (" + Dec(count) + " sectors, " +
         IecSize(count * sector_size) + ")";
}

BarBox PartitionBox(const DiskMap& map, size_t index) {
  const MapPartition& p = map.partitions[index];
  BarBox box;
  box.kind =
      p.scheme == PartitionScheme::kExtended ? BarBoxKind::kExtended : BarBoxKind::kPartition;
  box.row = p.scheme == PartitionScheme::kLogical ? 1 : 0;
  box.start = p.start;
  box.end = p.End();
  // This is the position in `map.partitions`, not the partition's number; NumberOf uses it to look
  // the number up.
  box.partition = static_cast<int>(index);
  // The file system is optional, so the reads of it below are made only when `found` holds.
  const bool found = p.filesystem && p.filesystem->Found();
  if (box.kind == BarBoxKind::kExtended) {
    box.legend = "extended";
    box.colour = kExtendedColour;
  } else if (found) {
    box.legend = p.filesystem->type;
    box.colour = FileSystemColour(p.filesystem->type);
  } else {
    box.legend = "no file system found";
    box.colour = kNoFileSystemColour;
  }
  // The file system's own label comes first, then the name in the partition table, then the name
  // of the type. A labelled volume thus shows its label even where its table entry has a name too.
  const std::string name = found && !p.filesystem->label.empty() ? p.filesystem->label
                           : !p.name.empty()                     ? p.name
                                                                 : p.type_name;
  box.label =
      Dec(uint64_t{p.number}) + " " + name + " " + IecSize(p.size * map.logical_sector_size);
  box.tooltip = "Partition " + Dec(uint64_t{p.number}) + " (" + PartitionSchemeText(p.scheme) +
                ")\n" + ExtentText(p.start, p.End(), map.logical_sector_size) + "\nType " + p.type +
                (p.type_name.empty() ? "" : " " + p.type_name);
  if (!p.name.empty())
    box.tooltip += "\nName \"" + p.name + "\"";
  box.tooltip += "\nFile system: " + (found ? FileSystemSummary(*p.filesystem)
                                      : box.kind == BarBoxKind::kExtended ? "(extended)"
                                                                          : "none found");
  if (p.scheme == PartitionScheme::kLogical)
    box.tooltip += "\nIts extended boot record: sector " + Dec(p.table_sector);
  return box;
}

Item FreeItem(uint64_t start, uint64_t end, bool inside_extended, uint32_t sector_size) {
  BarBox box;
  box.kind = BarBoxKind::kFree;
  box.row = inside_extended ? 1 : 0;
  box.start = start;
  box.end = end;
  box.legend = "unallocated";
  box.colour = kFreeColour;
  box.label = "free " + IecSize((end - start + 1) * sector_size);
  box.tooltip = "Unallocated\n" + ExtentText(start, end, sector_size);
  return {box, false};
}

Item UnexaminedItem(const DiskMap& map, const UnexaminedSpace& space) {
  BarBox box;
  box.kind = BarBoxKind::kUnexamined;
  // Unexamined space is only added while the inside of an extended partition is laid out, so it
  // belongs in the second row.
  box.row = 1;
  box.start = space.start;
  box.end = space.End();
  box.legend = "not examined";
  box.colour = kUnexaminedColour;
  box.label = "not examined " + IecSize(space.size * map.logical_sector_size);
  // The summary line says why, in the words of the map's text.
  box.tooltip = UnexaminedLine(map, space).substr(14) + "\n" +
                ExtentText(space.start, space.End(), map.logical_sector_size);
  return {box, false};
}

// The end is passed in because a volume may not record its size; AddLostItems works it out. A
// volume with extended boot records is a lost chain rather than a file system, so its label says
// "extended" and its tooltip leaves out the file system heading.
Item LostItem(const DiskMap& map, const LostVolume& volume, uint64_t end, int row) {
  BarBox box;
  box.kind = BarBoxKind::kLost;
  box.row = row;
  box.start = volume.start;
  box.end = end;
  box.legend = "lost volume";
  box.colour = kLostColour;
  const bool chain = volume.extended_boot_records > 0;
  box.label = "lost " + (chain ? std::string("extended") : volume.filesystem.type) + " " +
              IecSize((end - volume.start + 1) * map.logical_sector_size);
  box.tooltip = "Lost volume: no partition lists it\n" +
                ExtentText(volume.start, end, map.logical_sector_size) +
                (volume.sectors ? "" : " (its size unknown: drawn to what follows)") +
                (chain ? "\n" : "\nFile system: ") + LostVolumeSummary(volume);
  return {box, false};
}

// Whether sector `lba` lies in an extended partition of the map.
bool InsideExtended(const DiskMap& map, uint64_t lba) {
  return std::any_of(map.partitions.begin(), map.partitions.end(), [lba](const MapPartition& p) {
    return p.scheme == PartitionScheme::kExtended && p.size > 0 && lba >= p.start && lba <= p.End();
  });
}

// The lost volumes that start in [first, last], each to its own end, or, where its file system
// keeps no size, up to whatever comes next: the next volume or another box of the row.
void AddLostItems(const DiskMap& map, uint64_t first, uint64_t last, int row,
                  std::vector<Item>& items) {
  const auto& volumes = map.lost_volumes;
  // Counted before anything is added, so the inner loop compares only with the boxes the caller
  // collected. Lost volumes are checked against their successor instead, which relies on
  // `lost_volumes` being in order of start.
  const size_t others = items.size();
  for (size_t i = 0; i < volumes.size(); ++i) {
    const LostVolume& volume = volumes[i];
    if (volume.start < first || volume.start > last)
      continue;
    uint64_t end = last;
    // Comparing distances avoids the overflow that `start + sectors` could have with a damaged
    // size. From start 100 with last 199, a size of 100 gives 99 <= 99 and the end 199; a larger
    // size leaves the end at `last`.
    if (volume.sectors && *volume.sectors > 0 && *volume.sectors - 1 <= last - volume.start) {
      end = volume.start + *volume.sectors - 1;
    } else if (!volume.sectors) {
      if (i + 1 < volumes.size() && volumes[i + 1].start <= last)
        end = volumes[i + 1].start - 1;
      // The nearest box that starts later sets the end, in whatever order the items stand. For a
      // volume at 1000 and boxes at 5000 and 3000, the end becomes 2999.
      for (size_t k = 0; k < others; ++k) {
        if (items[k].box.start > volume.start && items[k].box.start - 1 < end)
          end = items[k].box.start - 1;
      }
    }
    items.push_back(LostItem(map, volume, end, row));
  }
}

Item StructureItem(const std::string& name, uint64_t start, uint64_t end, uint32_t sector_size) {
  BarBox box;
  box.kind = BarBoxKind::kStructure;
  box.start = start;
  box.end = end;
  box.legend = "partition tables";
  box.colour = kStructureColour;
  box.tooltip = name + "\n" + ExtentText(start, end, sector_size);
  // Being fixed, the box gets kStructureBoxWidth whatever its sector count; in proportion to its
  // size it would hardly be seen.
  return {box, true};
}

// The caller must have checked that `map.gpt` is set. A primary table without a header adds no
// box, while a missing backup does, so that its fault has somewhere to show.
void AddGptItems(const DiskMap& map, std::vector<Item>& items) {
  const GptTable& gpt = *map.gpt;
  const uint32_t size = map.logical_sector_size;
  if (gpt.primary.header) {
    const uint64_t first_usable = gpt.primary.header->first_usable_lba;
    // The box runs from sector 1 to just before the first usable sector: 34 gives 1 to 33. Raising
    // the value to at least 2 keeps the end from falling below the start when a damaged header
    // says 0 or 1.
    items.push_back(StructureItem("GPT header and entry array", 1,
                                  std::max<uint64_t>(first_usable, 2) - 1, size));
    if (!gpt.primary.Valid())
      items.back().box.fault = "The primary GPT is damaged (see the findings).";
  }
  const uint64_t last = map.sector_count > 0 ? map.sector_count - 1 : 0;
  if (!gpt.backup.header) {
    Item missing = StructureItem("Backup GPT", last, last, size);
    missing.box.fault = "The backup GPT is missing at the end of the disk.";
    items.push_back(std::move(missing));
    return;
  }
  const GptHeader& backup = *gpt.backup.header;
  // The entry array normally lies before the backup header, so entries at 967 with a header at 999
  // give 967 to 999. Should the header point further on, the minimum keeps the start from passing
  // the end.
  const uint64_t first = std::min(backup.entries_lba, gpt.backup.lba);
  items.push_back(StructureItem("Backup GPT entry array and header", first, gpt.backup.lba, size));
  if (!gpt.backup.Valid())
    items.back().box.fault = "The backup GPT is damaged (see the findings).";
}

// Only for boxes made by PartitionBox: others keep the index -1, which the cast would turn into a
// huge one. MarkFaults passes only partition and extended boxes.
std::string NumberOf(const DiskMap& map, const BarBox& box) {
  return Dec(uint64_t{map.partitions[static_cast<size_t>(box.partition)].number});
}

// Marks the boxes of one row, in order of sector, that overlap another or end past the disk.
void MarkFaults(const DiskMap& map, std::vector<Item>& items) {
  // The highest end so far is remembered with its box, not just the previous box, so that a long
  // partition is checked against all that follow it. With 0-999, 100-199 and 500-599, the third
  // overlaps the first though it is clear of the second.
  uint64_t furthest = 0;
  int furthest_item = -1;
  for (size_t i = 0; i < items.size(); ++i) {
    BarBox& box = items[i].box;
    if (box.kind != BarBoxKind::kPartition && box.kind != BarBoxKind::kExtended)
      continue;
    // Sectors count from 0, so on a disk of 1000 sectors an end of 999 fits and 1000 does not.
    // With a size error there is no dependable count to compare with.
    if (map.size_error == 0 && box.end >= map.sector_count) {
      box.fault = "Ends past the disk's last sector " +
                  Dec(map.sector_count > 0 ? map.sector_count - 1 : 0) + ".";
    }
    if (furthest_item >= 0 && box.start <= furthest) {
      BarBox& other = items[static_cast<size_t>(furthest_item)].box;
      // The overlap replaces a past-the-end text on this box, while the earlier box keeps the
      // fault it already has.
      box.fault = "Overlaps partition " + NumberOf(map, other) + ".";
      if (other.fault.empty())
        other.fault = "Overlaps partition " + NumberOf(map, box) + ".";
    }
    if (furthest_item < 0 || box.end > furthest) {
      furthest = box.end;
      furthest_item = static_cast<int>(i);
    }
  }
}

// Places the boxes of one row in order of sector from `x` over `width` pixels, with the
// faults of their extents marked.
void Place(const DiskMap& map, std::vector<Item>& items, int x, int width, int min_box_width,
           DiskBar& bar) {
  // MarkFaults needs this order. The sort is stable, so boxes with the same start stay as they
  // were added, table structures ahead of partitions.
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return a.box.start < b.box.start; });
  MarkFaults(map, items);
  int fixed_width = 0;
  std::vector<uint64_t> sizes;
  for (const Item& item : items) {
    if (item.fixed)
      fixed_width += kStructureBoxWidth;
    else
      sizes.push_back(Sectors(item.box));
  }
  const int room = std::max(width - fixed_width, 0);
  // Thousands of boxes share what there is rather than run off the bar.
  const int min_width =
      sizes.empty() ? 0 : std::min(min_box_width, room / static_cast<int>(sizes.size()));
  const std::vector<int> widths = ProportionalWidths(sizes, room, min_width);
  size_t next = 0;
  for (Item& item : items) {
    item.box.x = x;
    // `widths` has entries only for the boxes that are not fixed, in item order, so `next`
    // advances for those alone.
    item.box.width = item.fixed ? kStructureBoxWidth : widths[next++];
    x += item.box.width;
    bar.boxes.push_back(std::move(item.box));
  }
}

}  // namespace

std::vector<int> ProportionalWidths(const std::vector<uint64_t>& sizes, int total_width,
                                    int min_width) {
  const size_t n = sizes.size();
  std::vector<int> widths(n, min_width);
  // Every width already holds the minimum, so this return also covers boxes that do not fit: five
  // at 24 need 120 of 100 pixels and all stay 24. The product is taken in 64 bits to avoid
  // overflow.
  if (n == 0 || static_cast<int64_t>(n) * min_width >= total_width)
    return widths;
  // The smallest boxes are held to the minimum one by one, for as long as the share of the
  // rest would leave them under it; what remains is shared by size.
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sizes[a] < sizes[b]; });
  long double free_size = 0;
  for (const uint64_t size : sizes)
    free_size += static_cast<long double>(size);
  long double free_width = total_width;
  size_t held = 0;
  // The test is share < minimum, multiplied out so that nothing is divided by a zero size. For
  // sizes 1, 100 and 899 in 200 pixels with minimum 24, the first two are held, which leaves 152
  // pixels for the third. Going from the smallest up lets the loop stop at the first box that is
  // wide enough.
  while (held < n && (free_size <= 0 || static_cast<long double>(sizes[order[held]]) * free_width <
                                            min_width * free_size)) {
    free_size -= static_cast<long double>(sizes[order[held]]);
    free_width -= min_width;
    ++held;
  }
  // Reached when all sizes are zero, for example; the boxes then keep the minimum and do not fill
  // the width.
  if (held == n)
    return widths;
  std::vector<std::pair<long double, size_t>> fractions;
  int used = min_width * static_cast<int>(held);
  for (size_t k = held; k < n; ++k) {
    const size_t i = order[k];
    const long double ideal = static_cast<long double>(sizes[i]) * free_width / free_size;
    widths[i] = static_cast<int>(std::floor(ideal));
    used += widths[i];
    fractions.emplace_back(ideal - widths[i], i);
  }
  // The pixels rounding left over go to the boxes that lost the most to it.
  std::sort(fractions.begin(), fractions.end(), std::greater<>());
  // Three equal sizes in 100 pixels each round down to 33, and the one pixel left goes to the
  // first in `fractions`. Equal fractions are ordered by index, highest first, which gives 33, 33
  // and 34.
  for (size_t k = 0; used < total_width && k < fractions.size(); ++k, ++used)
    ++widths[fractions[k].second];
  return widths;
}

DiskBar LayoutDiskBar(const DiskMap& map, int width, int min_box_width) {
  DiskBar bar;
  const uint32_t sector_size = map.logical_sector_size;
  std::vector<Item> top;
  if (map.mbr_signature && map.table_kind != TableKind::kBootRecord)
    top.push_back(StructureItem(map.table_kind == TableKind::kGpt ? "Protective MBR" : "MBR", 0, 0,
                                sector_size));
  if (map.gpt)
    AddGptItems(map, top);
  for (size_t i = 0; i < map.partitions.size(); ++i) {
    // Logical partitions wait for the second row, and entries of size 0 have no extent to draw.
    if (map.partitions[i].scheme != PartitionScheme::kLogical && map.partitions[i].size > 0)
      top.push_back({PartitionBox(map, i), false});
  }
  for (const MapGap& gap : map.gaps) {
    if (!gap.inside_extended)
      top.push_back(FreeItem(gap.start, gap.End(), false, map.logical_sector_size));
  }
  // The volumes found outside every partition; those inside an extended one are drawn in it.
  if (map.sector_count > 0) {
    // Kept as an offset, since adding items may reallocate the vector and invalidate an iterator.
    // The erase below then touches only the lost volumes.
    const auto before = static_cast<std::ptrdiff_t>(top.size());
    // Partitions and gaps must already be in `top`, because a volume of unknown size is cut where
    // the next of them starts.
    AddLostItems(map, 0, map.sector_count - 1, 0, top);
    top.erase(
        std::remove_if(top.begin() + before, top.end(),
                       [&map](const Item& item) { return InsideExtended(map, item.box.start); }),
        top.end());
  }
  Place(map, top, 0, width, min_box_width, bar);

  // Each extended partition's logicals in the row below its box.
  const size_t top_count = bar.boxes.size();
  for (size_t e = 0; e < top_count; ++e) {
    // A copy, because Place adds to `bar.boxes` and may reallocate it under a reference. The
    // loop's limit is likewise taken beforehand, so the boxes added for the second row are not
    // visited.
    const BarBox frame = bar.boxes[e];
    if (frame.kind != BarBoxKind::kExtended)
      continue;
    std::vector<Item> inside;
    for (size_t i = 0; i < map.partitions.size(); ++i) {
      const MapPartition& p = map.partitions[i];
      // A logical partition belongs to the frame that holds its extended boot record, even if its
      // own sectors run outside that frame.
      if (p.scheme == PartitionScheme::kLogical && p.size > 0 && p.table_sector >= frame.start &&
          p.table_sector <= frame.end)
        inside.push_back({PartitionBox(map, i), false});
    }
    for (const MapGap& gap : map.gaps) {
      if (gap.inside_extended && gap.start >= frame.start && gap.End() <= frame.end)
        inside.push_back(FreeItem(gap.start, gap.End(), true, map.logical_sector_size));
    }
    AddLostItems(map, frame.start, frame.end, 1, inside);
    for (const UnexaminedSpace& space : map.unexamined) {
      if (space.start >= frame.start && space.End() <= frame.end)
        inside.push_back(UnexaminedItem(map, space));
    }
    bar.has_logicals = bar.has_logicals || !inside.empty();
    Place(map, inside, frame.x, frame.width, min_box_width, bar);
  }

  for (const BarBox& box : bar.boxes) {
    // Entries are unique by name and in order of first appearance, so two ext4 partitions share
    // one entry, with the colour and kind of the first.
    const bool known =
        std::any_of(bar.legend.begin(), bar.legend.end(),
                    [&box](const BarLegendEntry& e) { return e.name == box.legend; });
    if (!known)
      bar.legend.push_back({box.legend, box.colour, box.kind});
  }
  return bar;
}

int BoxAt(const DiskBar& bar, int row, int x) {
  int found = -1;
  for (size_t i = 0; i < bar.boxes.size(); ++i) {
    const BarBox& box = bar.boxes[i];
    // A box covers its left edge but not its right: x 10 with width 8 takes 10 to 17. A box of no
    // width still answers for one pixel.
    if (box.row != row || x < box.x || x >= box.x + std::max(box.width, 1))
      continue;
    // The first hit stays unless a later one is a partition, so where partitions overlap, the last
    // in the list is found.
    if (found < 0 || box.kind == BarBoxKind::kPartition)
      found = static_cast<int>(i);
  }
  return found;
}

}  // namespace bootlens
