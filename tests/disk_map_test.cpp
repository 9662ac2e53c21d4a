// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "diskio/disk_context.h"
#include "diskio/little_endian.h"
#include "diskio/scripted_drive_source.h"
#include "diskmap/build_disk_map.h"
#include "diskmap/disk_map_lines.h"
#include "diskmap/iec_size.h"
#include "diskmap/partition_device_name.h"
#include "hostile_images.h"
#include "partitions/extended_chain.h"
#include "sample_disks.h"
#include "test_disk_image.h"
#include "test_support.h"

namespace bootlens {
namespace {

// Holds the drive along with its map, so a test can look at what was read as well as at what was
// found.
struct MappedDisk {
  std::shared_ptr<ScriptedDriveSource> drive;
  DiskMap map;
  std::vector<uint64_t> map_reads;  // offsets the map read, after the context was made
};

MappedDisk MapOf(std::vector<uint8_t> bytes, std::optional<uint32_t> sector_size = std::nullopt) {
  auto drive = std::make_shared<ScriptedDriveSource>(std::move(bytes));
  const DiskContext context = MakeDiskContext(drive, sector_size);
  // Making the context may read the drive itself. Counting those reads first lets the map's own be
  // cut out of the full list below.
  const size_t before = drive->ReadCount();
  DiskMap map = BuildDiskMap(context);
  // Kept in a variable so that both iterators of the slice come from the same list.
  const auto reads = drive->ReadOffsets();
  return {
      drive, std::move(map), {reads.begin() + static_cast<std::ptrdiff_t>(before), reads.end()}};
}

// A set, so several findings of one kind count once and count() is 0 or 1. Tests that need the
// number of findings go through map.findings.
std::set<std::string> Codes(const DiskMap& map) {
  std::set<std::string> codes;
  for (const Finding& f : map.findings)
    codes.insert(f.code);
  return codes;
}

TEST(PartitionDeviceName, FollowsTheKernelsNaming) {
  // A disk name that ends in a digit gets a p before the partition number, since nvme0n12 would
  // not show where the disk's name stops. A name that ends in a letter takes the number directly.
  const struct {
    const char* node;
    uint32_t number;
    const char* name;
  } cases[] = {{"/dev/sda", 5, "sda5"},
               {"/dev/nvme0n1", 2, "nvme0n1p2"},
               {"/dev/mmcblk0", 1, "mmcblk0p1"},
               {"/dev/loop0", 1, "loop0p1"},
               {"/dev/vdb", 12, "vdb12"}};
  for (const auto& c : cases)
    EXPECT_EQ(PartitionDeviceName(c.node, c.number), c.name);
}

TEST(IecSize, OneDecimalInTheLargestWholeUnit) {
  // The unit is chosen before rounding: 1048575 bytes are still under 1 MiB, so they stay in KiB
  // and round up to 1024.0. UINT64_MAX likewise rounds up to 16.0 EiB. Plain bytes carry no
  // decimal.
  const struct {
    uint64_t bytes;
    const char* text;
  } cases[] = {{0, "0 B"},
               {1023, "1023 B"},
               {1024, "1.0 KiB"},
               {1536, "1.5 KiB"},
               {35840000, "34.2 MiB"},
               {1048575, "1024.0 KiB"},
               {uint64_t{1} << 40, "1.0 TiB"},
               {UINT64_MAX, "16.0 EiB"}};
  for (const auto& c : cases)
    EXPECT_EQ(IecSize(c.bytes), c.text) << c.bytes;
}

TEST(DiskMap, MbrDiskListsItsPrimaries) {
  const MappedDisk disk = MapOf(test::ThreePartitionDisk());
  const DiskMap& map = disk.map;
  EXPECT_EQ(map.table_kind, TableKind::kMbr);
  // Guards the indexes below, up to partitions[2].
  ASSERT_EQ(map.partitions.size(), 3u);
  EXPECT_EQ(map.partitions[0].number, 1u);
  EXPECT_EQ(map.partitions[0].start, test::kFat16Start);
  EXPECT_EQ(map.partitions[0].size, test::kPartitionSectors);
  EXPECT_EQ(map.partitions[0].type, "06h");
  EXPECT_EQ(map.partitions[0].flags, std::vector<std::string>{"active"});
  EXPECT_EQ(map.partitions[2].number, 3u);
  EXPECT_EQ(map.partitions[2].type, "0Ch");
  // A scripted drive is no block device: no device names.
  EXPECT_TRUE(map.partitions[0].device.empty());
  EXPECT_FALSE(map.gpt);
}

TEST(DiskMap, SectorZeroDecidesTheTableKind) {
  test::TempDir dir;
  // A FAT boot record in sector 0 with no partition table: a jump opcode, the type text at offset
  // 54 and the signature at the end. The signature is shared with an MBR, so it cannot decide the
  // kind by itself.
  SectorBuffer fat{};
  fat[0] = 0xEB;
  test::PutText(fat, 54, "FAT16   ");
  test::PutSignature(fat);
  test::DiskBytes superfloppy(64);
  superfloppy.PutSector(0, fat);
  SectorBuffer junk{};
  // Filled throughout with 5Ah, so the sector is neither blank nor does it end in 55h AAh.
  junk.fill(0x5A);
  test::DiskBytes unknown(64);
  unknown.PutSector(0, junk);

  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    TableKind kind;
  } cases[] = {
      {"blank", std::vector<uint8_t>(64 * 512, 0), TableKind::kBlank},
      {"mbr", test::ThreePartitionDisk(), TableKind::kMbr},
      {"protective", test::HostileImageNamed("GPT array CRC wrong").bytes, TableKind::kGpt},
      {"boot record", superfloppy.bytes(), TableKind::kBootRecord},
      {"unknown", unknown.bytes(), TableKind::kUnknown},
  };
  // The GPT image has a bad array checksum, yet its kind is still kGpt: damage gives findings and
  // does not change the table kind.
  for (const auto& c : cases)
    EXPECT_EQ(MapOf(c.bytes).map.table_kind, c.kind) << c.name;
}

// Small MBR disks, each with one fault and the finding it must give.
TEST(DiskMap, MbrFaultsGiveTheirFindings) {
  const auto mbr_with = [](std::vector<test::EntrySpec> entries, uint64_t sectors) {
    return test::MbrDisk(entries, sectors).bytes();
  };
  // After the first value an entry holds type, start and size. A partition at 32 with 64 sectors
  // ends at 95 on a disk whose last sector is 63. Sectors 8 to 23 and 20 to 27 share 20 to 23, and
  // the finding names that shared range and not the partitions. With 12 sectors in place of 16,
  // the first ends at 19 and touches the second, which is no overlap.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string code;
    std::vector<uint64_t> sectors;
  } cases[] = {
      {"past the end", mbr_with({{0, 0x83, 32, 64}}, 64), "partition-past-end", {32, 95}},
      {"overlap",
       mbr_with({{0, 0x83, 8, 16}, {0, 0x83, 20, 8}}, 64),
       "partitions-overlap",
       {20, 23}},
  };
  for (const auto& c : cases) {
    const DiskMap map = MapOf(c.bytes).map;
    const auto found = std::find_if(map.findings.begin(), map.findings.end(),
                                    [&c](const Finding& f) { return f.code == c.code; });
    // Must hold before the finding is dereferenced.
    ASSERT_NE(found, map.findings.end()) << c.name;
    EXPECT_EQ(found->severity, Severity::kError) << c.name;
    EXPECT_EQ(found->sectors, c.sectors) << c.name;
  }
  // Touching partitions do not overlap.
  EXPECT_EQ(Codes(MapOf(mbr_with({{0, 0x83, 8, 12}, {0, 0x83, 20, 8}}, 64)).map)
                .count("partitions-overlap"),
            0u);
}

// A partition's boot record against its entry: each disk has one disagreement.
TEST(DiskMap, BootRecordFaultsGiveTheirFindings) {
  // The entry's place and size stay the same; a case changes its type byte or the boot sector
  // written at its start, so what disagrees is known.
  const auto fat16_disk = [](uint8_t type, const SectorBuffer& boot) {
    test::DiskBytes disk =
        test::MbrDisk({{0, type, test::kFat16Start, test::kPartitionSectors}}, 256);
    disk.PutSector(test::kFat16Start, boot);
    return disk.bytes();
  };
  SectorBuffer unsigned_boot = test::Fat16BootSector(test::kFat16Start, test::kPartitionSectors);
  // Byte 510 is the first of the two signature bytes, 55h AAh.
  unsigned_boot[510] = 0;
  auto gpt = test::HostileImageNamed("GPT header CRC wrong").bytes;
  // The first MBR entry starts at byte 446 and holds its sector count, little-endian, at offset
  // 12.
  WriteLe32(&gpt[446 + 12], 100);  // a protective entry short of the end
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string code;
  } cases[] = {
      {"FAT16 under 07h", fat16_disk(0x07, test::Fat16BootSector(test::kFat16Start, 64)),
       "type-mismatch"},
      {"larger", fat16_disk(0x06, test::Fat16BootSector(test::kFat16Start, 65)),
       "fs-larger-than-partition"},
      {"hidden sectors", fat16_disk(0x06, test::Fat16BootSector(0, 64)), "hidden-sectors-mismatch"},
      {"no signature", fat16_disk(0x06, unsigned_boot), "boot-signature-missing"},
      {"protective entry", gpt, "protective-mbr-size"},
      {"protective entry alone", test::GptProtectiveDisk(), "gpt-missing"},
  };
  for (const auto& c : cases) {
    const std::set<std::string> codes = Codes(MapOf(c.bytes).map);
    // Looks for the expected code alone, because these disks can give others as well; the FAT16
    // partition, for one, starts off a MiB boundary. The exact set is checked once, for the sound
    // disk below.
    EXPECT_EQ(codes.count(c.code), 1u) << c.name;
  }
  // FAT16 under 0Eh, at its start and of its size, is fine; it only starts off 1 MiB.
  EXPECT_EQ(Codes(MapOf(fat16_disk(0x0E, test::Fat16BootSector(test::kFat16Start, 64))).map),
            std::set<std::string>{"partition-not-mib-aligned"});
}

TEST(DiskMap, EveryOverlappingPairIsListed) {
  // The partitions cover 1 to 60, 2 to 61, 3 to 62 and 4 to 63, so all of them share sectors. Four
  // partitions make 4 * 3 / 2 = 6 pairs; comparing neighbours alone would find 3.
  const test::DiskBytes disk =
      test::MbrDisk({{0, 0x83, 1, 60}, {0, 0x83, 2, 60}, {0, 0x83, 3, 60}, {0, 0x83, 4, 60}}, 64);
  const DiskMap map = MapOf(disk.bytes()).map;
  // Six pairs among four, each once.
  EXPECT_EQ(std::count_if(map.findings.begin(), map.findings.end(),
                          [](const Finding& f) { return f.code == "partitions-overlap"; }),
            6);
}

// Every hostile disk is mapped without a read outside the disk, and each gives the findings
// that name its faults.
TEST(DiskMap, HostileDisksGiveFindingsAndStayInsideTheDisk) {
  // The codes an image must give at least: further findings are allowed. An image without an entry
  // here is still held to the read limits below.
  const std::map<std::string, std::vector<std::string>> expected = {
      {"self-linked chain", {"chain-loop"}},
      {"mutually linked chain", {"chain-loop", "partitions-overlap"}},
      // Walked whole; the link of its last record leads to a zero sector, no record.
      {"chain of 10000 records", {"ebr-signature-missing", "chain-not-examined"}},
      {"addresses at FFFFFFFFh", {"partition-past-end", "partitions-overlap"}},
      {"truncated last sector", {"chain-link-past-end"}},
      {"GPT header CRC wrong", {"gpt-header-crc", "gpt-from-backup"}},
      {"GPT array CRC wrong", {"gpt-array-crc", "gpt-backup-differs", "gpt-from-backup"}},
      {"GPT of 2^32-1 entries", {"gpt-array-bounded", "gpt-backup-differs", "gpt-from-backup"}},
      {"GPT of no entries", {"gpt-array-crc", "gpt-backup-differs", "gpt-from-backup"}},
      {"GPT entry size 0", {"gpt-array-bounded", "gpt-from-backup"}},
      {"GPT entries of 1 MiB", {"gpt-array-bounded", "gpt-from-backup"}},
      {"GPT header size past the sector", {"gpt-header-size", "gpt-from-backup"}},
      {"GPT backup LBA past the end", {"gpt-backup-differs"}},
      {"GPT entry past the end",
       {"partition-past-end", "gpt-entry-outside-usable", "gpt-backup-differs"}},
      {"GPT array past the end", {"gpt-array-bounded", "gpt-from-backup"}},
      {"GPT both headers CRC wrong", {"gpt-header-crc", "gpt-unusable"}},
  };
  for (const auto& hostile : test::HostileImages()) {
    const MappedDisk disk = MapOf(hostile.bytes);
    // map_reads leaves out the reads that made the context, so both this limit and the one on the
    // number of reads apply to the map alone. The second keeps a looping chain or a huge entry
    // count from turning into endless reading.
    for (const uint64_t offset : disk.map_reads)
      EXPECT_LT(offset, hostile.bytes.size()) << hostile.name;
    // The chain walk and each logical's boot record, each sector once at most, and a few
    // probes of the gaps.
    EXPECT_LE(disk.map_reads.size(), 2u * (hostile.bytes.size() / 512) + 64) << hostile.name;
    // Turning the map into text has to cope with damaged disks too.
    EXPECT_FALSE(DiskMapLines(disk.map).empty());
    const auto wanted = expected.find(hostile.name);
    if (wanted == expected.end())
      continue;
    const std::set<std::string> codes = Codes(disk.map);
    for (const auto& code : wanted->second)
      EXPECT_EQ(codes.count(code), 1u) << hostile.name << ": no " << code;
  }
}

TEST(DiskMap, GptFromTheBackupWhenThePrimaryHeaderIsBad) {
  const DiskMap map = MapOf(test::HostileImageNamed("GPT header CRC wrong").bytes).map;
  // Must hold before map.gpt is dereferenced.
  ASSERT_TRUE(map.gpt);
  EXPECT_EQ(map.gpt->source, GptSource::kBackup);
  ASSERT_EQ(map.partitions.size(), 1u);
  EXPECT_EQ(map.partitions[0].start, 40u);
  // End() is inclusive: ten sectors, 40 to 49.
  EXPECT_EQ(map.partitions[0].End(), 49u);
  EXPECT_EQ(map.partitions[0].type_name, "Linux filesystem");
}

TEST(DiskMap, GptOn4096ByteSectors) {
  // The sector size is passed in here, so this covers the mapping by itself, without finding the
  // size from the image.
  const DiskMap map = MapOf(test::HostileImageNamed("GPT on 4096-byte sectors").bytes, 4096).map;
  EXPECT_EQ(map.logical_sector_size, 4096u);
  EXPECT_EQ(map.table_kind, TableKind::kGpt);
  ASSERT_EQ(map.partitions.size(), 1u);
  EXPECT_EQ(map.partitions[0].start, 40u);
  // 40 sectors of 4096 bytes are not a whole MiB; nothing else is found.
  EXPECT_EQ(Codes(map), std::set<std::string>{"partition-not-mib-aligned"});
}

TEST(DiskMap, UnreadableSectorZeroIsAFinding) {
  // All zeros, which would map as a blank disk if it could be read; the finding can come from the
  // failed read alone.
  auto drive = std::make_shared<ScriptedDriveSource>(std::vector<uint8_t>(64 * 512, 0));
  // Set before the context is made, so that a read of sector 0 fails from the start.
  drive->FailReadAt(0, EIO);
  const DiskMap map = BuildDiskMap(MakeDiskContext(drive));
  // The error number of the read is kept in the map, so the cause can be reported.
  EXPECT_EQ(map.sector_zero_error, EIO);
  // Exactly one: an unread sector 0 must not set off further findings about a table that nobody
  // saw.
  ASSERT_EQ(map.findings.size(), 1u);
  EXPECT_EQ(map.findings[0].code, "sector-zero-unreadable");
}

}  // namespace
}  // namespace bootlens
