// SPDX-License-Identifier: Apache-2.0
// The drawn disk's geometry: widths proportional to sizes within a pixel and never under the
// minimum, logical partitions below their extended partition, faults marked.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <numeric>

#include "app/disk_bar_layout.h"
#include "diskio/drive_catalogue.h"
#include "diskmap/build_disk_map.h"
#include "diskmap/disk_map_gaps.h"
#include "test_disk_image.h"
#include "test_support.h"

namespace bootlens {
namespace {

// Path of the sample image, which the tests read in place; the test that damages a GPT patches its
// own copy.
const std::string kGptSample = BOOTLENS_GPT_SAMPLE_IMAGE;

DiskMap MapOfImage(const std::string& path) {
  // The catalogue holds this one path, so index 0 is the image.
  return BuildDiskMap(*DriveCatalogue::FromPaths({path}).OpenContext(0));
}

// Widths that fill the total, none under the minimum, the rest within a pixel of their share
// of what the minimum-width boxes leave.
void ExpectProportional(const std::vector<uint64_t>& sizes, int total, int min_width,
                        const std::vector<int>& widths) {
  // The loops below index widths by the positions in sizes, so the counts must agree first. A
  // failed ASSERT leaves this helper but not the test that called it.
  ASSERT_EQ(widths.size(), sizes.size());
  // Rounding may neither lose nor gain a pixel: three equal boxes in 100 pixels cannot all be 33
  // wide.
  EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), total);
  // Floating point, because a size times a width can pass 64 bits: UINT64_MAX / 2 times the 276
  // pixels left in one of the cases does.
  long double free_size = 0;
  int free_width = total;
  for (size_t i = 0; i < sizes.size(); ++i) {
    EXPECT_GE(widths[i], min_width) << i;
    // A box at the minimum counts as raised to it, and its pixels leave the width that the others
    // share. For sizes 0, 0 and 10 in 100 pixels with a minimum of 24, free_width drops to 52 and
    // free_size is 10.
    if (widths[i] == min_width) {
      free_width -= min_width;
    } else {
      free_size += static_cast<long double>(sizes[i]);
    }
  }
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (widths[i] == min_width)
      continue;
    // With sizes 2048 and 129024 in 500 pixels, the first box is held at 24, so the second one's
    // share is 129024 * 476 / 129024 = 476. If all boxes are at the minimum, free_size is 0, but
    // then the loop skips them before this division.
    const long double share = static_cast<long double>(sizes[i]) * free_width / free_size;
    // Strictly under one pixel, so a share may be rounded either way, but a box may not take a
    // whole pixel that belongs to another.
    EXPECT_LT(std::abs(static_cast<long double>(widths[i]) - share), 1.0L)
        << "box " << i << " of size " << sizes[i];
  }
}

TEST(DiskBarLayout, WidthsAreProportionalAndNeverUnderTheMinimum) {
  struct Case {
    std::vector<uint64_t> sizes;
    int total;
    int min_width;
    std::vector<int> widths;  // empty: only the properties are checked
  };
  // In the second case 2048 of 131072 sectors would get 7.8 of 500 pixels; it is raised to 24 and
  // the other box takes the remaining 476. Boxes of size zero get the minimum too, as the last
  // case shows. Where more than one rounding is acceptable, the widths are left empty.
  const std::vector<Case> cases = {
      {{100, 100, 200}, 400, 10, {100, 100, 200}},
      {{2048, 131072 - 2048}, 500, 24, {24, 476}},
      {{1, 1, 1}, 100, 0, {}},
      {{3, 5, 7, 11, 13, 2048, 70000, 20480, 8192, 4096, 8192, 4096, 2048}, 877, 24, {}},
      {{1, UINT64_MAX / 2, UINT64_MAX / 4}, 300, 24, {}},
      {{0, 0, 10}, 100, 24, {24, 24, 52}},
  };
  for (const Case& c : cases) {
    const std::vector<int> widths = ProportionalWidths(c.sizes, c.total, c.min_width);
    if (!c.widths.empty()) {
      EXPECT_EQ(widths, c.widths);
    }
    // Also run for the cases with exact widths, which checks the helper's own arithmetic against
    // known answers.
    ExpectProportional(c.sizes, c.total, c.min_width, widths);
  }
  // More boxes than their minimum widths fit: each gets the minimum.
  EXPECT_EQ(ProportionalWidths({5, 500, 5000}, 60, 24), (std::vector<int>{24, 24, 24}));
}

TEST(DiskBarLayout, GptSampleFillsTheBarWithItsStructuresAtBothEnds) {
  const DiskMap map = MapOfImage(kGptSample);
  const int width = 880;
  const DiskBar bar = LayoutDiskBar(map, width);
  EXPECT_FALSE(bar.has_logicals);
  // The x at which the next box must start. Comparing it with each box and at last with the bar's
  // width shows that the boxes touch, do not overlap and end at the right edge.
  int x = 0;
  std::vector<uint64_t> sizes;
  std::vector<int> widths;
  for (const BarBox& box : bar.boxes) {
    EXPECT_EQ(box.row, 0);
    EXPECT_EQ(box.x, x) << box.tooltip;
    x += box.width;
    // Structure boxes have a fixed width whatever their size in sectors, so they are kept out of
    // the proportional check.
    if (box.kind != BarBoxKind::kStructure) {
      // Both ends are inclusive, hence the + 1.
      sizes.push_back(box.end - box.start + 1);
      widths.push_back(box.width);
    } else {
      EXPECT_EQ(box.width, kStructureBoxWidth);
    }
  }
  EXPECT_EQ(x, width);
  // The three structure boxes take their fixed width first; the other nine divide what is left of
  // the 880 pixels.
  ExpectProportional(sizes, width - 3 * kStructureBoxWidth, kMinBoxWidth, widths);
  // Protective MBR, GPT header and array, the eight partitions, the free space, the backup.
  ASSERT_EQ(bar.boxes.size(), 12u);
  EXPECT_EQ(bar.boxes.front().kind, BarBoxKind::kStructure);
  EXPECT_EQ(bar.boxes.back().kind, BarBoxKind::kStructure);
  // The backup takes the last 33 sectors of the disk: 32 for the entry array from 131039, then the
  // header in 131071.
  EXPECT_EQ(bar.boxes.back().start, 131039u);
  EXPECT_EQ(bar.boxes.back().fault, "");
  // Boxes 0 and 1 are structures and 2 to 9 the eight partitions. The partition member is a
  // zero-based index, so 7 is the eighth.
  const BarBox& bios = bar.boxes[9];
  EXPECT_EQ(bios.partition, 7);  // the BIOS boot partition, 1 MiB of 64
  // 1/64 of 880 pixels is under 14, so the minimum and not the share sets this width.
  EXPECT_EQ(bios.width, kMinBoxWidth);
  EXPECT_EQ(bar.boxes[10].kind, BarBoxKind::kFree);
  // 70000 sectors of 512 bytes are 35840000 bytes, or 34.18 MiB, shown with one decimal.
  EXPECT_EQ(bar.boxes[2].label, "1 GPTEFI 34.2 MiB");
  EXPECT_EQ(bar.boxes[2].legend, "vfat");
  // The last sector named is inclusive: 2048 + 70000 - 1 = 72047.
  EXPECT_NE(bar.boxes[2].tooltip.find("Sectors 2048 to 72047 (70000 sectors, 34.2 MiB)"),
            std::string::npos);
  // BoxAt gives an index into bar.boxes. A box owns its left edge, while x = width lies just past
  // the last pixel and hits nothing.
  EXPECT_EQ(BoxAt(bar, 0, bios.x), 9);
  EXPECT_EQ(BoxAt(bar, 0, width), -1);
}

TEST(DiskBarLayout, LogicalsAreDrawnInsideTheirExtendedPartitionBelowIt) {
  const DiskBar bar = LayoutDiskBar(MapOfImage(test::SampleImagePath()), 880);
  ASSERT_TRUE(bar.has_logicals);
  const auto extended = std::find_if(bar.boxes.begin(), bar.boxes.end(), [](const BarBox& b) {
    return b.kind == BarBoxKind::kExtended;
  });
  // Must hold before the iterator is dereferenced below.
  ASSERT_NE(extended, bar.boxes.end());
  std::vector<std::string> below;
  // The boxes of row 1 must fill the extended box exactly, from its left edge here to its right
  // edge after the loop.
  int x = extended->x;
  for (const BarBox& box : bar.boxes) {
    if (box.row != 1)
      continue;
    EXPECT_EQ(box.x, x);
    x += box.width;
    // A partition's label starts with its number; one character is enough for 5 to 7.
    below.push_back(box.kind == BarBoxKind::kFree ? "free" : box.label.substr(0, 1));
  }
  EXPECT_EQ(x, extended->x + extended->width);
  EXPECT_EQ(below, (std::vector<std::string>{"5", "6", "7", "free"}));
  // A logical partition is hit in its row; the extended frame in the row above.
  const BarBox& logical =
      *std::find_if(bar.boxes.begin(), bar.boxes.end(), [](const BarBox& b) { return b.row == 1; });
  // The same x gives different boxes by row. Index 4 is the fifth partition of the map, the
  // logical numbered 5.
  EXPECT_EQ(bar.boxes[static_cast<size_t>(BoxAt(bar, 1, logical.x))].partition, 4);
  EXPECT_EQ(bar.boxes[static_cast<size_t>(BoxAt(bar, 0, logical.x))].kind, BarBoxKind::kExtended);
}

TEST(DiskBarLayout, FaultsAreMarked) {
  using test::EntrySpec;
  struct Case {
    std::string name;
    std::vector<EntrySpec> entries;
    std::vector<std::string> faults;  // of the partition boxes, in order of sector
  };
  // In the first case sectors 2048 to 6143 and 4096 to 6143 collide, and each box names the other
  // partition. In the second, 6144 + 4096 - 1 = 10239 lies past 8191, the last of 8192 sectors;
  // the partition before it keeps an empty fault.
  const std::vector<Case> cases = {
      {"overlap",
       {{.type = 0x83, .start = 2048, .size = 4096}, {.type = 0x83, .start = 4096, .size = 2048}},
       {"Overlaps partition 2.", "Overlaps partition 1."}},
      {"past the end",
       {{.type = 0x83, .start = 2048, .size = 2048}, {.type = 0x83, .start = 6144, .size = 4096}},
       {"", "Ends past the disk's last sector 8191."}},
      {"sound", {{.type = 0x83, .start = 2048, .size = 2048}}, {""}},
  };
  for (const Case& c : cases) {
    const test::DiskBytes disk = test::MbrDisk(c.entries, 8192);
    const DiskBar bar =
        LayoutDiskBar(BuildDiskMap(test::ContextOf(test::ScriptedDrive(disk))), 600);
    std::vector<std::string> faults;
    for (const BarBox& box : bar.boxes) {
      // Structure and free boxes are left out, so that the faults line up with the entries of the
      // case.
      if (box.kind == BarBoxKind::kPartition)
        faults.push_back(box.fault);
    }
    EXPECT_EQ(faults, c.faults) << c.name;
  }
}

TEST(DiskBarLayout, MissingOrDamagedBackupGptIsAFault) {
  test::TempDir dir;
  const auto path = dir.path() / "disk.img";
  struct Case {
    // Byte 0 belongs to the header's signature, without which there is no backup to recognise.
    // Byte 60 lies in the disk GUID: the signature still matches, but the header's checksum does
    // not.
    uint64_t byte;  // patched in the backup header
    std::string fault;
  };
  for (const Case& c : {Case{0, "The backup GPT is missing at the end of the disk."},
                        Case{60, "The backup GPT is damaged (see the findings)."}}) {
    // A fresh copy for each case; otherwise the broken signature of the first would still be there
    // in the second.
    test::CopySparse(kGptSample, path);
    {
      // Opening for both input and output keeps the existing contents. The inner block closes the
      // file, which flushes the patch before the image is mapped.
      std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
      // Sector 131071 is the last of the image and holds the backup header.
      file.seekp(static_cast<std::streamoff>(131071 * 512 + c.byte));
      file.put('\x5A');
    }
    const DiskBar bar = LayoutDiskBar(MapOfImage(path.string()), 880);
    // The backup keeps its box at the end of the bar even when it is missing, so there is a place
    // to show the fault.
    EXPECT_EQ(bar.boxes.back().kind, BarBoxKind::kStructure);
    EXPECT_EQ(bar.boxes.back().fault, c.fault);
  }
}

}  // namespace
}  // namespace bootlens

namespace bootlens {
namespace {

// The parts of a BarBox that say what is drawn and where, without the pixel positions and texts,
// which would tie the cases to one width.
struct DrawnBox {
  BarBoxKind kind;
  int row;
  uint64_t start;
  uint64_t end;
  bool operator==(const DrawnBox&) const = default;
};

// Lets a failed comparison print boxes as kind@row:start-end, with the kind as its number.
std::ostream& operator<<(std::ostream& out, const DrawnBox& box) {
  return out << static_cast<int>(box.kind) << "@" << box.row << ":" << box.start << "-" << box.end;
}

// Unexamined space is drawn as such inside its extended partition, never as free; a lost
// volume takes its part of the free space it lies in.
TEST(DiskBarLayout, UnexaminedSpaceAndLostVolumesAreDrawnAsSuch) {
  // A map built by hand, whose parts must fit together: the extended partition covers 10000 to
  // 99999, its logical ends at 20047, and the chain breaks at 20048. The rest of the extended
  // partition, 79952 sectors, is therefore unexamined.
  DiskMap cut;
  cut.table_kind = TableKind::kMbr;
  cut.mbr_signature = true;
  cut.sector_count = 100000;
  MapPartition extended;
  extended.number = 2;
  extended.scheme = PartitionScheme::kExtended;
  extended.start = 10000;
  extended.size = 90000;
  MapPartition logical;
  logical.number = 5;
  logical.scheme = PartitionScheme::kLogical;
  logical.start = 12048;
  logical.size = 8000;
  logical.table_sector = 10000;
  cut.partitions = {extended, logical};
  ChainSummary chain;
  chain.slot = 2;
  chain.base = 10000;
  chain.records = 1;
  chain.end = ChainEnd::kReadError;
  chain.stop_position = 20048;
  chain.read_error = EIO;
  cut.chains = {chain};
  cut.unexamined = {{20048, 79952, 2}};
  // Free space from 2048 up to the extended partition's start: 2048 + 7952 = 10000.
  cut.gaps = {{2048, 7952, false}};

  // A copy, so that removing the lost volumes below leaves the gap of the first map whole.
  DiskMap lost = cut;
  // The first volume covers 4096 to 6143; the second starts at 8192 and has no known size. Taking
  // both out of the gap leaves 2048 to 4095 and 6144 to 8191 free.
  lost.lost_volumes = {{4096, 2048, {}}, {8192, std::nullopt, {}}};
  lost.lost_volumes[0].filesystem.type = "vfat";
  lost.lost_volumes[1].filesystem.type = "ext4";
  // As the map leaves them: what the volumes hold is no longer free.
  RemoveLostVolumes(lost, lost.gaps);

  struct Case {
    const char* name;
    const DiskMap* map;
    std::vector<DrawnBox> boxes;
  };
  // Row 1 boxes follow the extended box that holds them. Sectors 10000 to 12047 are neither a gap
  // nor unexamined in these maps, so row 1 has no box for them.
  const Case cases[] = {
      {"cut chain",
       &cut,
       {{BarBoxKind::kStructure, 0, 0, 0},
        {BarBoxKind::kFree, 0, 2048, 9999},
        {BarBoxKind::kExtended, 0, 10000, 99999},
        {BarBoxKind::kPartition, 1, 12048, 20047},
        {BarBoxKind::kUnexamined, 1, 20048, 99999}}},
      {"lost volumes in the gap",
       &lost,
       {{BarBoxKind::kStructure, 0, 0, 0},
        {BarBoxKind::kFree, 0, 2048, 4095},
        {BarBoxKind::kLost, 0, 4096, 6143},
        {BarBoxKind::kFree, 0, 6144, 8191},
        // Of unknown size: drawn to the end of its gap.
        {BarBoxKind::kLost, 0, 8192, 9999},
        {BarBoxKind::kExtended, 0, 10000, 99999},
        {BarBoxKind::kPartition, 1, 12048, 20047},
        {BarBoxKind::kUnexamined, 1, 20048, 99999}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DiskBar bar = LayoutDiskBar(*c.map, 800);
    std::vector<DrawnBox> drawn;
    for (const BarBox& box : bar.boxes)
      drawn.push_back({box.kind, box.row, box.start, box.end});
    EXPECT_EQ(drawn, c.boxes);
    // Both maps have unexamined space, so the legend must explain it in both cases.
    const bool legend_unexamined =
        std::any_of(bar.legend.begin(), bar.legend.end(), [](const BarLegendEntry& e) {
          return e.kind == BarBoxKind::kUnexamined && e.name == "not examined";
        });
    EXPECT_TRUE(legend_unexamined);
    for (const BarBox& box : bar.boxes) {
      if (box.kind == BarBoxKind::kUnexamined) {
        // The tooltip must give the reason as well, with the sector where the chain stopped.
        EXPECT_NE(box.tooltip.find("not examined (chain ends at sector 20048"), std::string::npos)
            << box.tooltip;
      }
    }
  }
}

}  // namespace
}  // namespace bootlens
