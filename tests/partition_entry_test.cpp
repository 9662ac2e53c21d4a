// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "partitions/chs_lba.h"
#include "partitions/partition_entry.h"
#include "partitions/partition_type_names.h"
#include "partitions/show_partition_entry.h"
#include "test_disk_image.h"
#include "text/memory_pane.h"

namespace bootlens {
namespace {

// Covers the path from the 16 raw bytes of a partition entry to the text shown for it, and the
// helpers beneath: CHS packing, conversion between CHS and LBA, the end sector and the type names.
// The entry tests write into a sector buffer and read it back through GetPartitionEntries, so byte
// positions are checked too. The arithmetic tests call the helpers directly with values at the
// edges of their ranges.
TEST(ShowPartitionEntry, DescribesTheEntryInElevenLines) {
  SectorBuffer mbr{};
  const uint8_t bytes[16] = {0x80, 0x01, 0x01, 0x00, 0x07, 0xFE, 0xFF, 0xFF,
                             0x3F, 0x00, 0x00, 0x00, 0x37, 0x16, 0x71, 0x02};
  // The partition table starts at byte 446, so these bytes become the first entry. Its last four,
  // 37 16 71 02, are little-endian and read 02711637h.
  std::copy(std::begin(bytes), std::end(bytes), mbr.begin() + 446);
  MemoryPane pane;
  pane.Append("earlier line stays");
  // The return value is the size in MiB: 40965687 sectors / 2048 = 20002, remainder dropped.
  EXPECT_EQ(ShowPartitionEntry(pane, GetPartitionEntries(mbr)[0]), 20002u);
  const std::vector<std::string> expected = {
      "earlier line stays",          "Partition Type  =   07h",     "Bootflag        =   80h",
      "CHS-Start Head  =   01h",     "CHS-Start Sect  =   01h",     "CHS-Start Cyl   = 0000h",
      "CHS-End Head    =   FEh",     "CHS-End Sect    =   3Fh",     "CHS-End Cyl     = 03FFh",
      "LBA-Start       = 0000003Fh", "LBA Num Sectors = 02711637h", "LBA Size        = 20002 MiB"};
  EXPECT_EQ(pane.Lines(), expected);
}

// 2047 sectors are one short of a MiB and give 0. FFFFFFFFh gives 2097151, where a signed reading
// would turn negative.
TEST(ShowPartitionEntry, SizeInMiBTruncatesAndStaysUnsigned) {
  struct Case {
    uint32_t start, size;
    uint32_t mib;
    const char* start_line;
  } cases[] = {{0, 2047, 0, "LBA-Start       = 00000000h"},
               {0, 2048, 1, "LBA-Start       = 00000000h"},
               {0xFFFFFFFF, 0xFFFFFFFF, 2097151, "LBA-Start       = FFFFFFFFh"}};
  for (const auto& c : cases) {
    SectorBuffer mbr{};
    // PutEntry counts entries from 1 and GetPartitionEntries is indexed from 0, so entry 2 is read
    // back as [1].
    test::PutEntry(mbr, 2, {.type = 0x83, .start = c.start, .size = c.size});
    MemoryPane pane;
    EXPECT_EQ(ShowPartitionEntry(pane, GetPartitionEntries(mbr)[1]), c.mib);
    EXPECT_EQ(pane.Line(8), c.start_line);
    EXPECT_EQ(pane.Line(10), "LBA Size        = " + std::to_string(c.mib) + " MiB");
  }
}

// The low six bits are the sector, bits 6 and 7 the top of the cylinder and the high byte its
// lower eight bits: 00C1h is sector 1, cylinder 3 * 256 = 768.
TEST(ChsArithmetic, PackedWordsUnpack) {
  struct Case {
    uint16_t packed;
    uint8_t sector;
    uint16_t cylinder;
  } cases[] = {{0xFFFF, 63, 1023}, {0x0001, 1, 0}, {0x00C1, 1, 768}};
  for (const auto& c : cases) {
    EXPECT_EQ(ChsSector(c.packed), c.sector) << c.packed;
    EXPECT_EQ(ChsCylinder(c.packed), c.cylinder) << c.packed;
  }
}

TEST(ChsArithmetic, ConversionsBothWays) {
  // 1023 * 255 * 63 + 254 * 63 + 63 - 1 = 16450559, the last sector CHS can address. This
  // direction takes the highest head, 254, while the way back takes the number of heads, 255.
  EXPECT_EQ(ChsToLba(254, 254, 0xFFFF, 63), 16450559u);
  EXPECT_EQ(ChsToLba(1, 254, 0x0001, 63), 63u);
  EXPECT_EQ(ChsToLba(0, 254, 0x0000, 63), 0u) << "sector field 0 must not wrap";

  struct Case {
    uint32_t lba;
    uint8_t sector;
    uint16_t head;
    // Wider than the ten bits of a table entry: sector 16450560 must give cylinder 1024 and not be
    // cut to 1023 or 0.
    uint32_t cylinder;
  } cases[] = {{16450559, 63, 254, 1023}, {63, 1, 1, 0}, {16450560, 1, 0, 1024}};
  for (const auto& c : cases) {
    EXPECT_EQ(LbaToChsSector(c.lba, 63), c.sector) << c.lba;
    EXPECT_EQ(LbaToChsHead(c.lba, 63, 255), c.head) << c.lba;
    EXPECT_EQ(LbaToChsCylinder(c.lba, 63, 255), c.cylinder) << c.lba;
  }
}

TEST(ChsArithmetic, LbaEndSector) {
  // A count of 0 gives 0 whatever the start, instead of the sector before it.
  EXPECT_EQ(LbaEndSector(1234, 0), 0);
  EXPECT_EQ(LbaEndSector(0, 1), 0);
  EXPECT_EQ(LbaEndSector(0xFFFFFFFFll, 0xFFFFFFFFll), 0x1FFFFFFFDll);
}

TEST(PartitionTypeNames, TablesCoverAllCodes) {
  struct Case {
    uint8_t code;
    const char* short_name;
    const char* long_name;
  } cases[] = {{0x00, "Empty Partition", "Empty Partition"},
               {0x07, "NTFS or HPFS", "NTFS or OS/2 HPFS or QNX or Advanced Unix"},
               {0x15, "Unused", "???"},
               {0x28, "???", "???"},
               {0xEE, "EFI GPT protective", "EFI GPT protective"},
               {0xEF, "???", "EFI System Partition"},
               {0xFF, "", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(ShortTypeName(c.code), c.short_name) << int(c.code);
    EXPECT_EQ(LongTypeName(c.code), c.long_name) << int(c.code);
  }
  // One name for each value of a byte, so a type code can index the table without a range check.
  EXPECT_EQ(PartitionTypeShortNames().size(), 256u);
}

}  // namespace
}  // namespace bootlens
