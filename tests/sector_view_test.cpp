// SPDX-License-Identifier: Apache-2.0
// The sector browser's model on disks made by the real tools: every structure the map finds
// is recognised where it lies, a patched byte fails the check that guards it, addresses are
// read in all their forms, and a sector that cannot be read never shows as data.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "diskio/drive_catalogue.h"
#include "diskmap/build_disk_map.h"
#include "hostile_images.h"
#include "sample_disks.h"
#include "sectorview/lba_expression.h"
#include "sectorview/sector_bookmarks.h"
#include "sectorview/sector_page.h"
#include "sectorview/sector_page_json.h"
#include "sectorview/sector_page_lines.h"
#include "test_support.h"
#include "tool_made_disks.h"

namespace bootlens {
namespace {

// Opens disk images, builds their map and reads single sectors through it, then compares the
// recognised structure, its field checks and its text and JSON forms with what is expected there.
// Tests on image files go through OpenedDisk: ParseLba turns an address into a sector number with
// the help of the map, and ReadSectorPage turns that number into a page. The hostile and
// unreadable cases build their context from a ScriptedDriveSource instead. A test that damages a
// byte works on a temporary copy and opens it again after the patch, because context and map are
// made once, when an OpenedDisk is constructed.
const std::string kGptSample = BOOTLENS_GPT_SAMPLE_IMAGE;

// An image opened as the browser opens it: its context and its map.
struct OpenedDisk {
  // Must stay declared before map: members are initialised in the order of declaration, and the
  // map is built from this context.
  DiskContext disk;
  DiskMap map;

  explicit OpenedDisk(const std::filesystem::path& path, std::optional<uint32_t> sector_size = {})
      : disk(Open(path, sector_size)), map(BuildDiskMap(disk)) {}

  SectorPage Page(uint64_t lba) const { return ReadSectorPage(disk, map, lba); }
  uint64_t Lba(const std::string& text) const {
    const LbaChoice choice = ParseLba(text, map);
    // EXPECT only records the failure, so a bad address is reported with its parse error and the
    // caller goes on with sector 0.
    EXPECT_TRUE(choice.lba) << text << ": " << choice.error;
    return choice.lba.value_or(0);
  }

 private:
  static DiskContext Open(const std::filesystem::path& path, std::optional<uint32_t> size) {
    DriveCatalogue catalogue = DriveCatalogue::FromPaths({path.string()});
    // The size option has to be set before the context is opened from the catalogue. Without a
    // size, an empty option is passed on.
    catalogue.SetSectorSizeOption(size);
    // The catalogue was made from one path, so index 0 is the image. The context is returned by
    // value, as the catalogue ends with this call.
    return *catalogue.OpenContext(0);
  }
};

// Gives the first field with that name, or null when there is none. The pointer leads into the
// structure's own list, so it is good only as long as the structure lives and its fields are not
// changed.
const StructureField* FieldNamed(const SectorStructure& structure, const std::string& name) {
  for (const StructureField& field : structure.fields) {
    if (field.name == name)
      return &field;
  }
  return nullptr;
}

// Lists the fields whose check failed, in the structure's order. Fields in any other check state
// are left out, so an empty list means that no check failed, not that every field has one.
std::vector<std::string> FailedFields(const SectorStructure& structure) {
  std::vector<std::string> names;
  for (const StructureField& field : structure.fields) {
    if (field.check == FieldCheck::kFailed)
      names.push_back(field.name);
  }
  return names;
}

// Overwrites one byte at an absolute offset from the start of the image. ASSERT returns from this
// helper only, so the calling test carries on after a failed patch, with the failure recorded.
void PatchByte(const std::filesystem::path& path, uint64_t byte, uint8_t value) {
  // Opening for both reading and writing keeps the image's contents; opening for writing alone
  // would empty it.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(byte));
  file.put(static_cast<char>(value));
  // One check covers all steps: a stream that failed to open or seek stays failed through the
  // write.
  ASSERT_TRUE(file.good()) << "cannot patch " << path;
}

// Every structure the map names is in its sector, and on disks the tools made every check of
// it passes.
TEST(SectorView, EveryBookmarkHoldsTheStructureItNames) {
  for (const std::string& image : {test::SampleImagePath(), kGptSample}) {
    const OpenedDisk opened(image);
    const std::vector<SectorBookmark> marks = SectorBookmarks(opened.map);
    // Without a lower limit an empty bookmark list would let the loop below pass without testing
    // anything.
    ASSERT_GE(marks.size(), 8u) << image;
    for (const SectorBookmark& mark : marks) {
      const SectorPage page = opened.Page(mark.lba);
      ASSERT_TRUE(page.Read()) << page.error_text;
      EXPECT_EQ(page.structure.name, mark.structure) << image << " sector " << mark.lba;
      EXPECT_TRUE(page.structure.AllChecksPass())
          << image << " " << BookmarkText(mark) << ": "
          << testing::PrintToString(FailedFields(page.structure));
      // A bookmark's name must also work as a typed address, and lead back to the same sector.
      EXPECT_EQ(opened.Lba(mark.name), mark.lba) << mark.name;
    }
  }
}

// The bookmarks cover every kind of structure the two sample disks hold.
TEST(SectorView, SampleDisksBookmarkEveryKindOfStructure) {
  std::set<std::string> kinds;
  for (const std::string& image : {test::SampleImagePath(), kGptSample}) {
    for (const SectorBookmark& mark : SectorBookmarks(OpenedDisk(image).map))
      kinds.insert(mark.structure);
  }
  // The check goes one way: a kind listed here must occur on one of the two disks, while further
  // kinds on them do not fail the test.
  for (const char* kind :
       {"MBR", "EBR", "protective MBR", "GPT header", "GPT entries", "GPT backup header",
        "GPT backup entries", "FAT16 boot sector", "FAT32 boot sector", "FAT32 backup boot sector",
        "FAT32 FSInfo sector", "NTFS boot sector", "NTFS backup boot sector", "exFAT boot sector",
        "exFAT backup boot sector", "ext4 superblock", "swap header"})
    EXPECT_TRUE(kinds.count(kind)) << kind;
}

// One damaged byte and the check it must trip. The two addresses differ where the check is shown
// in another sector than the damage: a byte changed in sector 2, among the partition entries,
// fails the array's CRC field in the header, shown at "gpt".
struct Patch {
  std::string image;  // "mbr" or "gpt" sample
  std::string where;  // the address of the sector patched
  uint32_t offset;    // byte in that sector
  uint8_t value;
  std::string shown;    // the address then shown
  std::string failing;  // the field whose check must fail
};

class PatchedByte : public testing::TestWithParam<Patch> {};

TEST_P(PatchedByte, FailsTheCheckThatGuardsIt) {
  const Patch& patch = GetParam();
  test::TempDir dir;
  const auto path = dir.path() / "disk.img";
  // The patch goes into a copy, since the sample images are shared with the other tests.
  test::CopySparse(patch.image == "gpt" ? kGptSample : test::SampleImagePath(), path);
  // The address is resolved on the undamaged copy, because the patch may change the map that names
  // such as "p3" depend on.
  const uint64_t lba = OpenedDisk(path).Lba(patch.where);
  // For example, sector 2 with offset 56 is byte 2 * 512 + 56 = 1080 of the image.
  PatchByte(path, lba * 512 + patch.offset, patch.value);

  // Opened anew so that the map, too, is built from the patched bytes.
  const OpenedDisk opened(path);
  const SectorPage page = opened.Page(opened.Lba(patch.shown));
  // Damage must not hide the structure: it is still recognised, and the fault shows at the field.
  ASSERT_TRUE(page.structure.Recognised()) << patch.shown;
  const std::vector<std::string> failed = FailedFields(page.structure);
  // Only the named field has to be among the failures, as one byte can upset more than one check.
  EXPECT_NE(std::find(failed.begin(), failed.end(), patch.failing), failed.end())
      << page.structure.name << " fails " << testing::PrintToString(failed);
}

// Many range rows set the top byte of a little-endian number to make it far too large. Offset 446
// + 16 + 15 = 477 is the last byte of the second MBR entry, the top of its sector count, so 0x40
// there claims at least 0x40000000 sectors, or 512 GiB. The CRC rows change bytes that only the
// checksum guards, such as the disk GUID at 60 in the GPT header or the partition name at 56 in an
// entry. The "Backup" row changes the main boot sector alone, so that its copy disagrees.
INSTANTIATE_TEST_SUITE_P(SampleDisks, PatchedByte,
                         testing::Values(
                             // Signatures.
                             Patch{"mbr", "mbr", 511, 0x00, "mbr", "BootSignature"},
                             Patch{"mbr", "p1", 510, 0x00, "p1", "BootSignature"},
                             Patch{"gpt", "gpt", 0, 'X', "1", "Signature"},
                             // CRCs and checksums, each over bytes away from the field holding it.
                             Patch{"gpt", "gpt", 60, 0x77, "gpt", "HeaderCRC32"},
                             Patch{"gpt", "backup-gpt", 60, 0x77, "backup-gpt", "HeaderCRC32"},
                             Patch{"gpt", "2", 56, 'Z', "gpt", "PartitionEntryArrayCRC32"},
                             Patch{"gpt", "p6", 100, 0x77, "p6", "BootChecksum"},
                             Patch{"gpt", "p4+2", 120, 'X', "p4+2", "Checksum"},
                             // Copies that must agree.
                             Patch{"mbr", "p3", 67, 0x77, "p3", "Backup"},
                             // Fields out of range.
                             Patch{"mbr", "p1", 13, 3, "p1", "SectorsPerCluster"},
                             Patch{"mbr", "p1", 28, 0x07, "p1", "HiddenSectors"},
                             Patch{"mbr", "p1", 20, 0xFF, "p1", "TotalSectors16"},
                             Patch{"mbr", "p3", 35, 0x7F, "p3", "TotalSectors32"},
                             Patch{"mbr", "mbr", 446 + 16 + 15, 0x40, "mbr", "Entry2.Sectors"},
                             Patch{"mbr", "mbr", 446, 0x12, "mbr", "Entry1.BootFlag"},
                             Patch{"mbr", "ebr1", 446 + 16 + 4, 0x83, "ebr1", "Link2.Type"},
                             Patch{"gpt", "p5+2", 0, 2, "p5+2", "Version"},
                             Patch{"gpt", "p4+2", 24, 9, "p4+2", "LogBlockSize"},
                             Patch{"gpt", "p4+2", 7, 0x7F, "p4+2", "BlocksCount"},
                             Patch{"gpt", "p5+2", 7, 0x7F, "p5+2", "LastPage"},
                             Patch{"gpt", "2", 39, 0x01, "2", "Entry1.FirstLBA"},
                             Patch{"gpt", "p6", 108, 0x20, "p6", "BytesPerSectorShift"},
                             Patch{"gpt", "p3", 55, 0x7F, "p3", "MftCluster"},
                             Patch{"gpt", "mbr", 446 + 8, 2, "mbr", "Protective.Start"}));

// Volumes formatted over a whole image, without a partition table: each tool's structures are
// recognised where the format puts them, and each of their checks passes.
TEST(SectorView, WholeImageVolumesOfEachTool) {
  // A tool to look for, the command that formats the image, and the sectors to look at afterwards,
  // each with the structure name expected there.
  struct Case {
    std::string tool;
    std::string command;  // formats $IMG
    std::vector<std::pair<uint64_t, std::string>> structures;
  };
  // Sector numbers follow from the 32 MiB image made below, which has 65536 sectors of 512 bytes.
  // NTFS keeps its backup in the last one, 65535. The ext superblock starts at byte 1024, which is
  // sector 2, and the swap header's fields start at the same place.
  const std::vector<Case> cases = {
      {"mkfs.fat", "mkfs.fat -F 12 $IMG", {{0, "FAT12 boot sector"}}},
      {"mkfs.fat", "mkfs.fat -F 16 $IMG", {{0, "FAT16 boot sector"}}},
      {"mkfs.fat",
       "mkfs.fat -F 32 $IMG",
       {{0, "FAT32 boot sector"},
        {1, "FAT32 FSInfo sector"},
        {6, "FAT32 backup boot sector"},
        {7, "FAT32 backup FSInfo sector"}}},
      {"mkntfs",
       "mkntfs --quiet --force --fast $IMG",
       {{0, "NTFS boot sector"}, {65535, "NTFS backup boot sector"}}},
      {"mkfs.exfat",
       "mkfs.exfat $IMG",
       {{0, "exFAT boot sector"}, {12, "exFAT backup boot sector"}}},
      {"mke2fs", "mke2fs -q -F -t ext2 $IMG", {{2, "ext2 superblock"}}},
      {"mke2fs", "mke2fs -q -F -t ext3 $IMG", {{2, "ext3 superblock"}}},
      {"mke2fs", "mke2fs -q -F -t ext4 $IMG", {{2, "ext4 superblock"}}},
      {"mkswap", "mkswap $IMG", {{2, "swap header"}}},
  };
  for (const Case& c : cases) {
    if (!test::HaveTool(c.tool)) {
      // A missing tool is a failure here and not a skip, but the remaining tools are still tried.
      ADD_FAILURE() << c.tool << " is not installed (scripts/bootstrap installs it)";
      continue;
    }
    test::TempDir dir;
    const std::string image = (dir.path() / "volume.img").string();
    std::string out;
    // IMG is set as a command of its own, joined by &&, because the shell expands $IMG before an
    // assignment written in front of the same command would take effect. The redirection covers
    // the formatting command only. A nonzero status ends the whole test, not just this case.
    ASSERT_EQ(test::RunCommand("truncate -s 32M '" + image + "' && IMG='" + image + "' && " +
                                   c.command + " >/dev/null 2>&1",
                               &out),
              0)
        << c.command << ": " << out;
    const OpenedDisk opened(image);
    for (const auto& [lba, name] : c.structures) {
      const SectorPage page = opened.Page(lba);
      EXPECT_EQ(page.structure.name, name) << c.command << ", sector " << lba;
      EXPECT_TRUE(page.structure.AllChecksPass())
          << c.command << ", sector " << lba << ": "
          << testing::PrintToString(FailedFields(page.structure));
    }
    // Beyond the sectors listed in the case, whatever the map itself bookmarks must be found under
    // its name and its address.
    for (const SectorBookmark& mark : SectorBookmarks(opened.map)) {
      EXPECT_EQ(opened.Page(mark.lba).structure.name, mark.structure) << c.command;
      EXPECT_EQ(opened.Lba(mark.name), mark.lba) << c.command;
    }
  }
}

// Every image of the hostile corpus, at both sector sizes: each bookmark is read or says why
// not, and the structure a bookmark names is what is found there.
TEST(SectorView, HostileImagesBookmarkWhatTheyHold) {
  for (const test::HostileImage& hostile : test::HostileImages()) {
    auto drive = std::make_shared<ScriptedDriveSource>(hostile.bytes);
    // The same bytes are read at both sizes, so a structure laid out for one size is also met at
    // the other.
    for (const uint32_t sector_size : {512u, 4096u}) {
      const DiskContext disk = MakeDiskContext(drive, sector_size);
      const DiskMap map = BuildDiskMap(disk);
      for (const SectorBookmark& mark : SectorBookmarks(map)) {
        const SectorPage page = ReadSectorPage(disk, map, mark.lba);
        if (!page.Read()) {
          // An unread page must carry no bytes, and its error must name the sector asked for.
          EXPECT_TRUE(page.bytes.empty()) << hostile.name;
          EXPECT_NE(page.error_text.find("sector " + std::to_string(mark.lba)), std::string::npos);
          continue;
        }
        // Only the name is compared. Field checks may fail on these images, so they are not looked
        // at.
        EXPECT_EQ(page.structure.name, mark.structure)
            << hostile.name << " at " << sector_size << ": " << BookmarkText(mark);
      }
    }
  }
}

TEST(SectorView, FsInfoTrailSignatureIsChecked) {
  test::TempDir dir;
  const auto path = dir.path() / "disk.img";
  test::CopySparse(test::SampleImagePath(), path);
  const OpenedDisk before(path);
  // Zero stands for "not found". It cannot be mistaken for a result, as sector 0 of this disk
  // holds the MBR.
  uint64_t fsinfo = 0;
  for (const SectorBookmark& mark : SectorBookmarks(before.map)) {
    // The whole name is compared, so a sector named as the backup FSInfo does not match.
    if (mark.structure == "FAT32 FSInfo sector")
      fsinfo = mark.lba;
  }
  ASSERT_NE(fsinfo, 0u);
  // The trail signature fills bytes 508 to 511 as 00 00 55 AA, so clearing byte 510 removes the
  // 55.
  PatchByte(path, fsinfo * 512 + 510, 0x00);
  const SectorPage page = OpenedDisk(path).Page(fsinfo);
  // The list must be equal, not just contain the field: no other check may fail because of this
  // byte.
  EXPECT_EQ(FailedFields(page.structure), std::vector<std::string>{"TrailSignature"});
}

TEST(SectorView, AddressesAreReadInEveryForm) {
  const OpenedDisk gpt(kGptSample);
  const OpenedDisk mbr(test::SampleImagePath());
  const uint64_t last = gpt.map.sector_count - 1;
  // Holds the disk by reference, so both disks are declared before the table and outlive it. No
  // sector number means that the text must be refused.
  struct Case {
    const OpenedDisk& disk;
    std::string text;
    std::optional<uint64_t> lba;
  };
  // 0x800 and 800h are both 2048, in either letter case and with blanks around them. An offset
  // after + may be hexadecimal as well: p1+0x10 is 2048 + 16 = 2064. Refused are a prefix or
  // suffix without digits, an offset without a base, and a partition the disk lacks.
  // 18446744073709551615 is the largest 64-bit number, so adding 1 must be refused and not wrap
  // round to sector 0.
  const std::vector<Case> cases = {{gpt, "2048", 2048},
                                   {gpt, "0x800", 2048},
                                   {gpt, "800h", 2048},
                                   {gpt, " 0X800 ", 2048},
                                   {gpt, "800H", 2048},
                                   {gpt, "mbr", 0},
                                   {gpt, "GPT", 1},
                                   {gpt, "backup-gpt", last},
                                   {gpt, "p1", 2048},
                                   {gpt, "p8", gpt.map.partitions.back().start},
                                   {gpt, "p9", std::nullopt},
                                   {gpt, "ebr1", std::nullopt},
                                   // Where GPT headers belong, on a disk without one too.
                                   {mbr, "gpt", 1},
                                   {mbr, "backup-gpt", mbr.map.sector_count - 1},
                                   {mbr, "ebr1", 113008},
                                   {gpt, "", std::nullopt},
                                   {gpt, "12x", std::nullopt},
                                   {gpt, "-1", std::nullopt},
                                   {gpt, "0x", std::nullopt},
                                   {gpt, "h", std::nullopt},
                                   {gpt, "p4+2", 96258},
                                   {gpt, "p1+0x10", 2064},
                                   {gpt, "p1+", std::nullopt},
                                   {gpt, "+5", std::nullopt},
                                   {gpt, "p9+1", std::nullopt},
                                   {gpt, "18446744073709551615+1", std::nullopt},
                                   {gpt, "99999999999999999999", std::nullopt}};
  for (const Case& c : cases) {
    const LbaChoice choice = ParseLba(c.text, c.disk.map);
    EXPECT_EQ(choice.lba, c.lba) << "'" << c.text << "'";
    // An error text is present exactly when there is no sector number, so a caller may test
    // either.
    EXPECT_EQ(choice.error.empty(), c.lba.has_value()) << "'" << c.text << "'";
  }
  // Tests both sides of the limit: the last sector gives an empty text, the one after it the
  // message.
  EXPECT_EQ(SectorPastEndText(gpt.map, last), "");
  EXPECT_EQ(SectorPastEndText(gpt.map, last + 1),
            "sector " + std::to_string(last + 1) +
                " is past the end of the disk: its last sector is " + std::to_string(last));
}

// The same bytes as hexdump -C prints them, offsets counted from the start of the disk.
TEST(SectorView, HexdumpLinesAreHexdumpsOwn) {
  if (!test::HaveTool("hexdump"))
    GTEST_SKIP() << "hexdump is not installed";
  const OpenedDisk opened(kGptSample);
  // The explicit uint64_t gives all elements one type, which a braced list in a range loop needs.
  for (const uint64_t lba : {uint64_t{0}, uint64_t{1}, opened.Lba("p1"), uint64_t{3}}) {
    const SectorPage page = opened.Page(lba);
    std::string out;
    ASSERT_EQ(
        test::RunCommand(
            "hexdump -C -s " + std::to_string(lba * 512) + " -n 512 '" + kGptSample + "'", &out),
        0);
    // hexdump folds repeated lines into a single * and ends with the offset after the last byte,
    // so equality covers both of these habits as well as the byte columns.
    EXPECT_EQ(HexdumpLines(page.bytes, lba * 512), test::SplitLines(out)) << "sector " << lba;
  }
}

TEST(SectorView, UnreadableSectorShowsItsErrorAndNoBytes) {
  auto drive = std::make_shared<ScriptedDriveSource>(test::ThreePartitionDisk(), "/dev/test");
  // The failure is set by byte offset and before the map is built, so BuildDiskMap also has to
  // cope with the sector. Sector 127 is byte 127 * 512 = 65024.
  drive->FailReadAt(test::kNtfsStart * 512, EIO);
  const DiskContext disk = test::ContextOf(drive);
  const DiskMap map = BuildDiskMap(disk);
  const SectorPage page = ReadSectorPage(disk, map, test::kNtfsStart);
  EXPECT_FALSE(page.Read());
  EXPECT_TRUE(page.bytes.empty());
  EXPECT_FALSE(page.structure.Recognised());
  EXPECT_NE(page.error_text.find("/dev/test: sector 127 could not be read: "), std::string::npos)
      << page.error_text;
  const std::vector<std::string> lines = SectorPageLines(page, 512);
  // Two lines in all, the second being the error, so no dump line can have slipped in.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], page.error_text);
  const nlohmann::json json = SectorPageJson(page, 512);
  // The key has to be absent, not empty, so that a reader of the JSON cannot take the sector for
  // one without contents.
  EXPECT_FALSE(json.contains("hex"));
  EXPECT_EQ(json["error"]["text"], page.error_text);
  EXPECT_EQ(json["error"]["errno"], EIO);
  // Its neighbours are read as usual.
  EXPECT_EQ(ReadSectorPage(disk, map, test::kFat16Start).structure.name, "FAT16 boot sector");
}

// 4096-byte sectors: the ext4 superblock lies inside sector 0 of its file system, and the
// GPT's structures are found in sectors of that size.
TEST(SectorView, LargeSectorsHoldTheirStructuresWhereTheyLie) {
  for (const char* tool : {"fdisk", "mkfs.ext4", "mkswap"}) {
    if (!test::HaveTool(tool))
      GTEST_SKIP() << tool << " is not installed";
  }
  test::TempDir dir;
  const auto path = dir.path() / "disk4k.img";
  const auto part = dir.path() / "part.img";
  std::string out;
  // fdisk partitions in 4096-byte sectors; ext4 and swap are made apart and copied in.
  const std::string image = "'" + path.string() + "'";
  const std::string scratch = "'" + part.string() + "'";
  // The first partition starts at sector 256, which is 1 MiB at 4096 bytes. Its 8 MiB take 2048
  // sectors, so the second starts at 256 + 2048 = 2304; these are the two seek values, counted in
  // blocks of 4096. conv=notrunc keeps dd from cutting the image off after the copied part. The
  // scratch file is removed in between so that the swap area starts from zeros, without remains of
  // ext4.
  ASSERT_EQ(
      test::RunCommand("truncate -s 32M " + image +
                           " && printf 'g\\nn\\n1\\n256\\n+8M\\nn\\n2\\n\\n+4M\\nw\\n' | "
                           "fdisk -b 4096 " +
                           image + " >/dev/null && truncate -s 8M " + scratch +
                           " && mkfs.ext4 -q -F -b 4096 " + scratch + " && dd if=" + scratch +
                           " of=" + image + " bs=4096 seek=256 conv=notrunc status=none && rm " +
                           scratch + " && truncate -s 4M " + scratch + " && mkswap " + scratch +
                           " >/dev/null 2>&1 && dd if=" + scratch + " of=" + image +
                           " bs=4096 seek=2304 conv=notrunc status=none",
                       &out),
      0)
      << out;
  // The sector size is given explicitly and must match the -b 4096 that fdisk used.
  const OpenedDisk opened(path, 4096);
  ASSERT_EQ(opened.map.logical_sector_size, 4096u);
  const std::vector<SectorBookmark> marks = SectorBookmarks(opened.map);
  std::vector<std::string> names;
  for (const SectorBookmark& mark : marks) {
    names.push_back(mark.structure);
    const SectorPage page = opened.Page(mark.lba);
    EXPECT_EQ(page.bytes.size(), 4096u);
    EXPECT_EQ(page.structure.name, mark.structure) << mark.lba;
    EXPECT_TRUE(page.structure.AllChecksPass())
        << mark.structure << ": " << testing::PrintToString(FailedFields(page.structure));
  }
  for (const char* kind : {"protective MBR", "GPT header", "ext4 superblock", "swap header"})
    EXPECT_NE(std::find(names.begin(), names.end(), kind), names.end()) << kind;
  const SectorPage superblock = opened.Page(256);
  ASSERT_EQ(superblock.structure.name, "ext4 superblock");
  // Field offsets count from the start of the sector, not of the structure. The superblock begins
  // 1024 bytes into this large sector and its magic 56 bytes further on, at 1080; with 512-byte
  // sectors it would be at 56 in sector 2.
  EXPECT_EQ(FieldNamed(superblock.structure, "Magic")->offset, 1024u + 56u);
}

TEST(SectorView, JsonFieldsCarryTheirBytesAndChecks) {
  const OpenedDisk opened(kGptSample);
  const nlohmann::json json = SectorPageJson(opened.Page(1), 512);
  EXPECT_EQ(json["lba"], 1);
  EXPECT_EQ(json["byte_offset"], 512);
  // Sixteen hex digits are eight bytes, in disk order: the ASCII text "EFI PART".
  EXPECT_EQ(json["hex"].get<std::string>().substr(0, 16), "4546492050415254");
  EXPECT_EQ(json["structure"]["name"], "GPT header");
  const nlohmann::json& signature = json["structure"]["fields"][0];
  EXPECT_EQ(signature["name"], "Signature");
  EXPECT_EQ(signature["offset"], 0);
  EXPECT_EQ(signature["length"], 8);
  // The field's raw bytes keep the disk order too, so they equal the start of the sector's dump.
  EXPECT_EQ(signature["raw"], "4546492050415254");
  EXPECT_EQ(signature["check"], "ok");
}

}  // namespace
}  // namespace bootlens
