// SPDX-License-Identifier: Apache-2.0
// The disk map of disks made by the real partitioning and formatting tools, compared with
// what those tools and libblkid print of the same disks.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "diskio/drive_catalogue.h"
#include "diskmap/build_disk_map.h"
#include "report_run.h"
#include "test_support.h"
#include "tool_made_disks.h"

namespace bootlens {
namespace {

// Compares the DiskMap built from an image with what sgdisk, blkid, dump.exfat and sfdisk print
// about the same bytes, and with the JSON report. The helpers run a command, reduce its text to
// single values, and pick a partition or file system field out of the map to set against them. The
// tests share only the sample image and do not write to it: those that change bytes work on a copy
// or an extracted volume in a temporary directory. After a change the image is mapped again, since
// a DiskMap does not follow later writes.
const std::string kGptSample = BOOTLENS_GPT_SAMPLE_IMAGE;

// The catalogue is given a single path, so context 0 is that image. Each call opens the image
// anew, which lets a test map it again after writing to it.
DiskMap MapOfImage(const std::string& path, std::optional<uint32_t> sector_size = {}) {
  DriveCatalogue catalogue = DriveCatalogue::FromPaths({path});
  catalogue.SetSectorSizeOption(sector_size);
  return BuildDiskMap(*catalogue.OpenContext(0));
}

// A failing command is recorded without stopping the test, because a fatal assertion cannot be
// used in a function that returns a value. The caller still gets whatever was printed.
std::string Output(const std::string& command) {
  std::string out;
  EXPECT_EQ(test::RunCommand(command, &out), 0) << command << "\n" << out;
  return out;
}

// "KEY=value" lines of `blkid -p -o export` as a map.
std::map<std::string, std::string> BlkidValues(const std::string& path, uint64_t offset,
                                               uint64_t size) {
  std::string out;
  // The exit status is ignored because blkid also exits non-zero when it recognises nothing. The
  // map is then empty, which the caller treats as an empty type, label and UUID.
  test::RunCommand("blkid -p -o export --offset " + std::to_string(offset) + " --size " +
                       std::to_string(size) + " '" + path + "'",
                   &out);
  std::map<std::string, std::string> values;
  for (const auto& line : test::SplitLines(out)) {
    // Splitting at the first '=' keeps a later '=' as part of the value.
    const size_t eq = line.find('=');
    if (eq != std::string::npos)
      values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

// The label goes into the pattern unescaped, so it must hold no regex characters that are meant
// literally. The value runs to the end of the line, and a label that is not found gives an empty
// string.
std::string SgdiskField(const std::string& info, const std::string& label) {
  const std::regex pattern(label + ": ([^\n]*)");
  std::smatch match;
  return std::regex_search(info, match, pattern) ? match[1].str() : std::string();
}

std::string Lower(std::string text) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Looks up by partition number, not by position in the list. The pointer refers into the map's own
// vector, so it must not be used after the map is destroyed or assigned to.
const MapPartition* Numbered(const DiskMap& map, uint32_t number) {
  for (const MapPartition& p : map.partitions) {
    if (p.number == number)
      return &p;
  }
  return nullptr;
}

// The "(none)" marker keeps an absent field distinct from one with an empty value, and shows up as
// such in a failed comparison.
std::string Field(const FileSystemInfo& fs, const std::string& name) {
  for (const auto& field : fs.fields) {
    if (field.name == name)
      return field.value;
  }
  return "(none)";
}

void RequireTools(const std::vector<std::string>& tools) {
  for (const auto& tool : tools) {
    if (!test::HaveTool(tool))
      GTEST_SKIP() << tool << " is not installed";
  }
}

TEST(DiskMapTools, GptDiskShowsEveryPartitionAsSgdiskAndBlkidSeeIt) {
  RequireTools({"sgdisk", "blkid"});
  const DiskMap map = MapOfImage(kGptSample);
  EXPECT_EQ(map.table_kind, TableKind::kGpt);
  ASSERT_EQ(map.partitions.size(), 8u);
  // The streamed message is evaluated only when the expectation fails, so front() is never called
  // on an empty list.
  EXPECT_TRUE(map.findings.empty()) << map.findings.front().text;
  ASSERT_TRUE(map.gpt);
  EXPECT_EQ(GuidText(map.gpt->primary.header->disk_guid), "11111111-2222-3333-4444-555555555555");

  for (uint32_t n = 1; n <= 8; ++n) {
    const MapPartition* p = Numbered(map, n);
    ASSERT_NE(p, nullptr) << n;
    const std::string info = Output("sgdisk -i " + std::to_string(n) + " '" + kGptSample + "'");
    // sgdisk follows the sector with its position in readable units, as in "2048 (at 1024.0 KiB)".
    // Cutting at the first space leaves "2048".
    EXPECT_EQ(
        std::to_string(p->start),
        SgdiskField(info, "First sector").substr(0, SgdiskField(info, "First sector").find(' ')));
    // End() is the last sector inside the partition, not the one after it, and so equals sgdisk's
    // "Last sector".
    EXPECT_EQ(
        std::to_string(p->End()),
        SgdiskField(info, "Last sector").substr(0, SgdiskField(info, "Last sector").find(' ')));
    const std::string code = SgdiskField(info, "Partition GUID code");
    // A GUID's text is 32 hex digits and 4 hyphens, so 36 characters drop the type name that
    // sgdisk adds after it. Lowercasing matches the form the map uses.
    EXPECT_EQ(p->type, Lower(code.substr(0, 36))) << n;
    EXPECT_EQ(p->guid, Lower(SgdiskField(info, "Partition unique GUID"))) << n;
    // sgdisk prints the name inside single quotes, so the same quotes are put around the map's
    // name.
    EXPECT_EQ("'" + p->name + "'", SgdiskField(info, "Partition name")) << n;

    // blkid takes its offset and size in bytes, while the map counts 512-byte sectors here: sector
    // 2048 becomes offset 1048576.
    const auto blkid = BlkidValues(kGptSample, p->start * 512, p->size * 512);
    // The file system object must be present even where nothing was recognised. Partitions 2 and 8
    // have one with an empty type.
    ASSERT_TRUE(p->filesystem) << n;
    const FileSystemInfo& fs = *p->filesystem;
    EXPECT_EQ(fs.type, blkid.count("TYPE") ? blkid.at("TYPE") : "") << n;
    EXPECT_EQ(fs.label, blkid.count("LABEL") ? blkid.at("LABEL") : "") << n;
    // blkid reports a FAT, NTFS or exFAT volume serial under UUID too, whereas the map keeps
    // serial and uuid apart. The serial stands in when there is no uuid.
    const std::string id = fs.uuid.empty() ? fs.serial : fs.uuid;
    EXPECT_EQ(id, blkid.count("UUID") ? blkid.at("UUID") : "") << n;
  }
  // The types, names and file systems the script asked for.
  const struct {
    uint32_t number;
    const char* type_name;
    const char* fs_type;
    const char* decoder;
  } expected[] = {{1, "EFI System", "vfat", "FAT32 boot record"},
                  {2, "Microsoft reserved", "", ""},
                  {3, "Microsoft basic data", "ntfs", "NTFS boot record"},
                  {4, "Linux filesystem", "ext4", ""},
                  {5, "Linux swap", "swap", ""},
                  {6, "Microsoft basic data", "exfat", "exFAT boot record"},
                  {7, "Linux /home", "ext4", ""},
                  {8, "BIOS boot", "", ""}};
  for (const auto& e : expected) {
    // No null check is needed: the loop above has already asserted that numbers 1 to 8 exist.
    const MapPartition* p = Numbered(map, e.number);
    EXPECT_EQ(p->type_name, e.type_name);
    EXPECT_EQ(p->filesystem->type, e.fs_type) << e.number;
    EXPECT_EQ(p->filesystem->decoder, e.decoder) << e.number;
  }
  // The name is UTF-8 written as byte escapes. The literal is split after \xA9 because a hex
  // escape takes every hex digit that follows, so the "e" of "es" would become part of it.
  EXPECT_EQ(Numbered(map, 7)->name,
            "Donn\xC3\xA9"
            "es \xC3\xA9t\xC3\xA9 \xE2\x98\x83");
  EXPECT_EQ(Numbered(map, 3)->flags, std::vector<std::string>{"no drive letter"});
  const FileSystemInfo& efi = *Numbered(map, 1)->filesystem;
  EXPECT_EQ(Field(efi, "HiddenSectors"), "2048");
  // The same serial has two forms: "0BADF00Dh" as a decoded field, and "0BAD-F00D" as the file
  // system's serial in the JSON test.
  EXPECT_EQ(Field(efi, "VolumeSerialNumber"), "0BADF00Dh");
  EXPECT_EQ(efi.backup_matches, true);
  EXPECT_EQ(Numbered(map, 3)->filesystem->backup_matches, true);
}

TEST(DiskMapTools, ExfatFieldsAreWhatDumpExfatPrints) {
  RequireTools({"dump.exfat", "fsck.exfat"});
  const DiskMap map = MapOfImage(kGptSample);
  const MapPartition* p = Numbered(map, 6);
  ASSERT_NE(p, nullptr);
  const FileSystemInfo& fs = *p->filesystem;
  EXPECT_EQ(fs.boot_checksum_ok, true);
  EXPECT_EQ(fs.backup_matches, true);
  test::TempDir dir;
  // The partition is copied to a file of its own because the exFAT tools expect the volume to
  // begin at byte 0.
  const std::string volume = (dir.path() / "exfat.img").string();
  Output("dd if='" + kGptSample + "' of='" + volume + "' bs=512 skip=" + std::to_string(p->start) +
         " count=" + std::to_string(p->size) + " status=none");
  // With -n the check repairs nothing. A non-zero status fails the test, so a damaged volume does
  // not go unnoticed as the reference.
  Output("fsck.exfat -n '" + volume + "'");
  const std::string dump = Output("dump.exfat '" + volume + "'");
  const struct {
    // Used as a regular expression, hence the escaped parentheses.
    const char* dump_label;
    const char* field;
  } pairs[] = {{"Volume Length\\(sectors\\)", "VolumeLength"},
               {"FAT Offset\\(sector offset\\)", "FatOffset"},
               {"FAT Length\\(sectors\\)", "FatLength"},
               {"Cluster Heap Offset \\(sector offset\\)", "ClusterHeapOffset"},
               {"Cluster Count", "ClusterCount"},
               {"Root Cluster \\(cluster offset\\)", "FirstClusterOfRootDirectory"},
               {"Sector Size Bits", "BytesPerSectorShift"},
               {"Sector per Cluster bits", "SectorsPerClusterShift"}};
  for (const auto& pair : pairs) {
    std::smatch match;
    ASSERT_TRUE(
        std::regex_search(dump, match, std::regex(std::string(pair.dump_label) + ":\\s*([0-9]+)")))
        << pair.field;
    EXPECT_EQ(Field(fs, pair.field), match[1].str()) << pair.field;
  }
  std::smatch serial;
  ASSERT_TRUE(std::regex_search(dump, serial, std::regex("Volume Serial:\\s*0x([0-9a-f]+)")));
  // dump.exfat prints 0x and lowercase digits, while the field has uppercase digits and a trailing
  // "h". Lowercasing one and adding "h" to the other makes them comparable.
  EXPECT_EQ(Lower(Field(fs, "VolumeSerialNumber")), serial[1].str() + "h");

  // A changed byte under the checksum is found, and the backup region no longer matches.
  Output("printf '\\x07' | dd of='" + volume + "' bs=1 seek=80 conv=notrunc status=none");
  const DiskMap changed = MapOfImage(volume);
  // The extracted volume has no partition table, so its file system is found at sector 0 instead
  // of under a partition.
  ASSERT_TRUE(changed.sector_zero_filesystem);
  EXPECT_EQ(changed.sector_zero_filesystem->boot_checksum_ok, false);
  EXPECT_EQ(changed.sector_zero_filesystem->backup_matches, false);
}

TEST(DiskMapTools, BadPrimaryHeaderCrcMapsFromTheBackup) {
  RequireTools({"sgdisk"});
  test::TempDir dir;
  const std::string copy = (dir.path() / "gpt.img").string();
  test::CopySparse(kGptSample, copy);
  // The disk GUID's first byte, inside the header's CRC.
  Output("printf '\\x99' | dd of='" + copy + "' bs=1 seek=$((512 + 56)) conv=notrunc status=none");
  // The disk GUID starts with 11111111, so its first byte was 0x11 and writing 0x99 really changes
  // it. The untouched sample supplies the partitions expected from the backup.
  const DiskMap good = MapOfImage(kGptSample);
  const DiskMap map = MapOfImage(copy);
  std::set<std::string> codes;
  for (const Finding& f : map.findings)
    codes.insert(f.code);
  EXPECT_TRUE(codes.count("gpt-header-crc"));
  EXPECT_TRUE(codes.count("gpt-from-backup"));
  // Fatal, because the loop indexes both lists with the same i.
  ASSERT_EQ(map.partitions.size(), good.partitions.size());
  for (size_t i = 0; i < map.partitions.size(); ++i) {
    EXPECT_EQ(map.partitions[i].start, good.partitions[i].start);
    EXPECT_EQ(map.partitions[i].size, good.partitions[i].size);
    EXPECT_EQ(map.partitions[i].guid, good.partitions[i].guid);
  }
  // sgdisk sees the same damage.
  std::string out;
  // Only the text matters here, so the exit status is not checked.
  test::RunCommand("sgdisk -v '" + copy + "'", &out);
  EXPECT_NE(out.find("CRC"), std::string::npos) << out;
}

TEST(DiskMapTools, JsonCarriesTheNumbersOfTheMap) {
  const DiskMap map = MapOfImage(kGptSample);
  const test::ReportRun run = test::Report("--json '" + kGptSample + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json doc = nlohmann::json::parse(run.text);
  // at() throws when a key is missing, and GoogleTest reports the exception as a failure of this
  // test.
  EXPECT_EQ(doc.at("format_version"), 1);
  EXPECT_EQ(doc.at("sector_size"), 512);
  EXPECT_EQ(doc.at("table").at("kind"), "gpt");
  EXPECT_EQ(doc.at("gpt").at("primary").at("crc_ok"), true);
  EXPECT_EQ(doc.at("gpt").at("backup").at("array").at("crc_ok"), true);
  EXPECT_TRUE(doc.at("findings").empty());
  const auto& partitions = doc.at("partitions");
  ASSERT_EQ(partitions.size(), map.partitions.size());
  for (size_t i = 0; i < map.partitions.size(); ++i) {
    const MapPartition& p = map.partitions[i];
    const auto& j = partitions[i];
    // The kind of number is checked separately because the JSON library's equality also holds
    // between an integer and a float: 2048.0 would equal 2048.
    EXPECT_TRUE(j.at("start").is_number_integer());
    EXPECT_EQ(j.at("number"), p.number);
    EXPECT_EQ(j.at("start"), p.start);
    EXPECT_EQ(j.at("end"), p.End());
    EXPECT_EQ(j.at("size"), p.size);
    EXPECT_EQ(j.at("type"), p.type);
    EXPECT_EQ(j.at("type_name"), p.type_name);
    EXPECT_EQ(j.at("guid"), p.guid);
    EXPECT_EQ(j.at("name"), p.name);
    EXPECT_FALSE(j.contains("device"));  // an image file has no partition nodes
    if (p.filesystem->Found()) {
      EXPECT_EQ(j.at("filesystem").at("type"), p.filesystem->type);
      EXPECT_EQ(j.at("filesystem").at("label"), p.filesystem->label);
    }
  }
  EXPECT_EQ(partitions[0].at("filesystem").at("serial"), "0BAD-F00D");
  EXPECT_EQ(partitions[3].at("filesystem").at("uuid"), "44444444-4444-4444-4444-444444444444");
}

TEST(DiskMapTools, Extended05hDiskListsItsLogicalsWithTheirBootRecords) {
  RequireTools({"sfdisk", "mkfs.fat", "mkfs.ext4"});
  test::TempDir dir;
  const std::string image = (dir.path() / "dos.img").string();
  // The extended partition starts at 10240 and, having no size, takes the rest of the disk. Each
  // logical leaves 2048 sectors ahead of it for its extended boot record: 10240 to 12288, and
  // 28672 (12288 + 16384) to 30720.
  test::SfdiskImage(image, 32,
                    "label: dos\nstart=2048, size=8192, type=83\nstart=10240, type=5\n"
                    "start=12288, size=16384, type=6\nstart=30720, size=8192, type=83\n");
  // The offset is in sectors but the final size is in KiB: 8192 KiB is 16384 sectors, the whole
  // first logical. The -h value is what HiddenSectors must show below.
  Output("mkfs.fat -F 16 -s 2 -n LOGICALFAT -h 12288 --offset 12288 '" + image + "' 8192");
  // The ext4 file system is made in a separate file of 8192 sectors, the second logical's size,
  // then copied to sector 30720. Without notrunc, dd would cut the image off after the copied
  // part.
  Output("truncate -s $((8192 * 512)) '" + (dir.path() / "ext.img").string() +
         "' && "
         "mkfs.ext4 -q -F -L logicalext '" +
         (dir.path() / "ext.img").string() +
         "' && "
         "dd if='" +
         (dir.path() / "ext.img").string() + "' of='" + image +
         "' bs=512 seek=30720 conv=notrunc status=none");

  const DiskMap map = MapOfImage(image);
  EXPECT_EQ(map.table_kind, TableKind::kMbr);
  ASSERT_EQ(map.chains.size(), 1u);
  EXPECT_EQ(map.chains[0].end, ChainEnd::kLastRecord);
  EXPECT_TRUE(map.findings.empty()) << map.findings.front().text;

  // The same partitions, numbers and extents as sfdisk's own listing.
  const nlohmann::json listing =
      nlohmann::json::parse(Output("sfdisk -J '" + image + "'")).at("partitiontable");
  const auto& listed = listing.at("partitions");
  ASSERT_EQ(listed.size(), map.partitions.size());
  for (size_t i = 0; i < listed.size(); ++i) {
    const std::string node = listed[i].at("node");
    // sfdisk names a partition by adding its number to the image path, so the first logical is
    // "dos.img5". It would put a "p" between them if the path ended in a digit.
    EXPECT_EQ(node, image + std::to_string(map.partitions[i].number));
    EXPECT_EQ(listed[i].at("start"), map.partitions[i].start);
    EXPECT_EQ(listed[i].at("size"), map.partitions[i].size);
  }
  // Logical partitions are numbered from 5 however few primary slots are used, so this disk has 1,
  // 2, 5 and 6.
  const MapPartition* fat = Numbered(map, 5);
  ASSERT_NE(fat, nullptr);
  EXPECT_EQ(fat->scheme, PartitionScheme::kLogical);
  EXPECT_EQ(fat->mbr_type, 0x06);
  EXPECT_EQ(fat->filesystem->decoder, "FAT12/16 boot record");
  EXPECT_EQ(fat->filesystem->label, "LOGICALFAT");
  EXPECT_EQ(Field(*fat->filesystem, "HiddenSectors"), "12288");
  const MapPartition* ext = Numbered(map, 6);
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(ext->start, 30720u);
  EXPECT_EQ(ext->filesystem->type, "ext4");
  EXPECT_EQ(ext->filesystem->label, "logicalext");
}

TEST(DiskMapTools, HybridMbrEntriesAreComparedWithTheGpt) {
  RequireTools({"sgdisk"});
  test::TempDir dir;
  const std::string copy = (dir.path() / "hybrid.img").string();
  const std::string tables = (dir.path() / "hybrid.tables").string();
  test::CopySparse(kGptSample, copy);
  // sgdisk makes the hybrid MBR in memory only (-P) and saves the tables, its MBR first, to a
  // backup file: writing the disk itself, it would wait a second for the kernel's re-read.
  Output("sgdisk -P --hybrid=1:3 --backup='" + tables + "' '" + copy + "'");
  // Only the first sector is copied back, so the GPT stays as in the sample and just the MBR
  // becomes hybrid.
  Output("dd if='" + tables + "' of='" + copy + "' bs=512 count=1 conv=notrunc status=none");
  DiskMap map = MapOfImage(copy);
  EXPECT_EQ(map.table_kind, TableKind::kHybrid);
  // The MBR entries repeat GPT partitions and must not be listed as extra ones.
  EXPECT_EQ(map.partitions.size(), 8u);
  EXPECT_TRUE(map.findings.empty()) << map.findings.front().text;
  // The MBR's copy of GPT partition 3 moved by one sector.
  const auto slot = std::find_if(map.mbr_slots.begin(), map.mbr_slots.end(),
                                 [](const MbrSlot& s) { return s.type == 0x07; });
  ASSERT_NE(slot, map.mbr_slots.end());
  // The position in mbr_slots serves as the entry's index in the on-disk table, so the list has to
  // keep the table's order.
  const int index = static_cast<int>(slot - map.mbr_slots.begin());
  // The table begins at byte 446 with 16-byte entries, and an entry's start sector is at its byte
  // 8: index 2 would give 446 + 32 + 8 = 486. Only the lowest byte is written, so the start grows
  // by exactly one if that byte was zero, as it is for a start on a 2048-sector boundary.
  Output("printf '\\x01' | dd of='" + copy + "' bs=1 seek=" + std::to_string(446 + 16 * index + 8) +
         " conv=notrunc status=none");
  // Assigning the new map invalidates slot, which pointed into the old one.
  map = MapOfImage(copy);
  ASSERT_EQ(map.findings.size(), 1u);
  EXPECT_EQ(map.findings[0].code, "hybrid-entry-mismatch");
}

}  // namespace
}  // namespace bootlens
