// SPDX-License-Identifier: Apache-2.0
// The boot analysis on disks whose boot code the loaders' own tools and files installed: what
// code each sector holds, where it leads, and the verdict with its findings.

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "app/boot_command.h"
#include "app/boot_screen.h"
#include "boot/analyse_boot.h"
#include "boot/boot_json.h"
#include "boot/boot_lines.h"
#include "boot/efi_load_option.h"
#include "boot/esp_loaders.h"
#include "boot/fat_volume.h"
#include "boot/identify_boot_code.h"
#include "boot/sha256.h"
#include "boot_tool_disks.h"
#include "diskio/drive_catalogue.h"
#include "diskio/image_file_source.h"
#include "diskio/little_endian.h"
#include "diskmap/build_disk_map.h"
#include "report_run.h"
#include "test_support.h"

namespace bootlens {
namespace {

using test::BootToolImage;

// Tests the boot analysis from its pieces up to whole disks: digests, the naming of boot code in
// single sectors, then images that shell scripts build with the loaders' real tools. An image
// becomes a DiskContext, the map is built from that, and AnalyseBoot gets both; tests then compare
// the verdict's lines, the sorted finding codes and the JSON. Scripts see their image as $IMG and
// run step by step, so a damaging step has to come after the one that installs. Tests skip
// themselves where the tools they ask for are not installed.
BootAnalysis AnalyseImage(const std::filesystem::path& image) {
  const DiskContext disk = MakeDiskContext(std::make_shared<ImageFileSource>(image.string()));
  return AnalyseBoot(disk, BuildDiskMap(disk));
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Joins the lines, each closed by a line break, so that one search covers the whole verdict and a
// failed check can print all of it.
std::string VerdictText(const BootAnalysis& analysis) {
  std::string text;
  for (const std::string& line : analysis.verdict)
    text += line + "\n";
  return text;
}

// Sorted, so that tests compare which findings came and how often, not the order they were found
// in. Expected lists have to be written in sorted order too. A code found twice stays twice and
// does not match a list that names it once.
std::vector<std::string> FindingCodes(const BootAnalysis& analysis) {
  std::vector<std::string> codes;
  for (const Finding& finding : analysis.findings)
    codes.push_back(finding.code);
  std::sort(codes.begin(), codes.end());
  return codes;
}

// Gives the first location with this partition number, or nullptr, which the caller has to rule
// out before using it. The pointer reaches into analysis.locations, so it is good only as long as
// the analysis passed in is.
const BootLocation* LocationOfPartition(const BootAnalysis& analysis, uint32_t number) {
  for (const BootLocation& location : analysis.locations) {
    if (location.partition == number)
      return &location;
  }
  return nullptr;
}

// SHA-256 works on blocks of 64 bytes and adds at least one marker byte and an 8-byte length to
// the input. 55 bytes are the most that fit one block, since 55 + 1 + 8 = 64. The empty input is a
// block of padding alone, and the 64-byte input fills a block exactly, so that its padding makes
// up a second one.
TEST(Sha256, KnownDigestsAroundThePaddingBoundaries) {
  struct Case {
    std::string input;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits the block, a second one follows.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes(c.input.begin(), c.input.end());
    EXPECT_EQ(Sha256Hex(bytes), c.digest) << c.input.size() << " bytes";
  }
}

TEST(Sha256, AgreesWithSha256sumOnAMillionBytes) {
  if (!test::HaveTool("sha256sum"))
    GTEST_SKIP() << "sha256sum is not installed";
  test::TempDir dir;
  // 1000003 is 15625 * 64 + 3, so the input ends in a partial block of three bytes.
  std::vector<uint8_t> bytes(1000003);
  // A byte keeps the low eight bits of i * 131, which repeat every 256 bytes, that is every four
  // 64-byte blocks. The second term grows by one every 512 bytes and keeps the input from being
  // that one pattern over and over.
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
  const auto file = dir.path() / "bytes";
  // The unnamed stream ends with this statement, which flushes and closes the file before
  // sha256sum reads it.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  std::string output;
  ASSERT_EQ(test::RunCommand("sha256sum '" + file.string() + "'", &output), 0) << output;
  // sha256sum prints the 64 hex digits first and the file's name after them.
  EXPECT_EQ(output.substr(0, 64), Sha256Hex(bytes));
}

// A sector holding `code` from its start, the rest zero, with the 55h AAh signature.
std::vector<uint8_t> SectorWith(const std::vector<uint8_t>& code) {
  std::vector<uint8_t> sector(512);
  // Code longer than 510 bytes is cut there, so a package file that is itself a whole sector can
  // be passed in and never runs into the signature bytes set below.
  std::copy_n(code.begin(), std::min<size_t>(code.size(), 510), sector.begin());
  sector[510] = 0x55;
  sector[511] = 0xAA;
  return sector;
}

// Overwrites bytes in place; the caller keeps offset + bytes.size() within the sector. A
// string_view made from a plain literal ends at the literal's first NUL, so data with zero bytes
// in it has to come with an explicit length or as an sv literal.
void Put(std::vector<uint8_t>& sector, size_t offset, std::string_view bytes) {
  std::memcpy(sector.data() + offset, bytes.data(), bytes.size());
}

// The MBRs of Windows and MS-DOS, which no Debian package ships, made of what their published
// descriptions give: the first instructions, the three messages and, from Vista on, the TPM
// check's "TCPA" and the message offsets at 1B5h.
std::vector<uint8_t> WindowsStyleMbr(std::string_view start, bool tpm, std::string_view offsets) {
  std::vector<uint8_t> sector = SectorWith({});
  sector[510] = 0x55;
  Put(sector, 0, start);
  // The explicit length carries the NULs along: the messages take 24 + 31 + 25 bytes with the NUL
  // that ends each, and the literal's own closing NUL makes 81. They end at 150h, well before the
  // offsets at 1B5h.
  Put(sector, 0x100,
      std::string_view("Invalid partition table\0Error loading operating system\0"
                       "Missing operating system\0",
                       81));
  if (tpm)
    Put(sector, 0xE0, "TCPA");
  // Three bytes fill 1B5h to 1B7h, the last of the sector's 440 code bytes. The MS-DOS case passes
  // an empty string, which copies nothing and leaves zeros here.
  Put(sector, 0x1B5, offsets);
  return sector;
}

// GRUB Legacy's stage1, which Debian no longer ships, as its layout describes it: the jump
// to 4Ah, the stage1 format version 3.2 at 3Eh and the messages it shares with GRUB 2.
std::vector<uint8_t> GrubLegacyStage1() {
  // A short jump counts from the end of its own two bytes, so EBh 48h leads to 2 + 48h = 4Ah.
  std::vector<uint8_t> sector = SectorWith({0xEB, 0x48, 0x90});
  sector[0x3E] = 3;
  sector[0x3F] = 2;
  // 6 + 5 + 10 + 5 + 6 = 32 bytes, with the four NULs between the messages but none after the
  // last.
  Put(sector, 0x17E, std::string_view("GRUB \0Geom\0Hard Disk\0Read\0 Error", 32));
  return sector;
}

TEST(IdentifyBootCode, MbrsByTheirCode) {
  if (const std::string missing = test::MissingBootTools(); !missing.empty())
    GTEST_SKIP() << missing;
  struct Case {
    std::string what;
    std::vector<uint8_t> sector;
    BootFamily family;
    std::string name;
    std::string version;
  };
  // Whatever the length of a package's file, SectorWith makes a full sector with a signature of
  // it, which is the form IdentifyMbrCode is given in every case below.
  const auto file = [](const char* path) { return SectorWith(test::ReadFileBytes(path)); };
  using namespace std::string_view_literals;
  std::vector<uint8_t> altmbr = file("/usr/lib/syslinux/mbr/altmbr.bin");
  // altmbr takes the number of the partition it boots from its last code byte, 1B7h (439), so an
  // installed copy differs there from the package's file and still has to be recognised.
  altmbr[0x1B7] = 2;
  // The Windows 7 and Vista rows have the same first instructions, messages and "TCPA", and differ
  // in the three bytes at 1B5h alone, so their versions can only be told from those. The last two
  // rows are the limits: a sector with nothing but its signature counts as having no code, while a
  // few bytes that match no loader are unknown code, not none.
  const Case cases[] = {
      {"boot.img", file("/usr/lib/grub/i386-pc/boot.img"), BootFamily::kGrub2, "GRUB 2 boot.img",
       ""},
      {"mbr.bin", file("/usr/lib/syslinux/mbr/mbr.bin"), BootFamily::kSyslinuxMbr,
       "SYSLINUX MBR (mbr)", ""},
      {"gptmbr.bin", file("/usr/lib/syslinux/mbr/gptmbr.bin"), BootFamily::kSyslinuxMbr,
       "SYSLINUX GPT MBR (gptmbr)", ""},
      {"altmbr.bin", altmbr, BootFamily::kSyslinuxMbr, "SYSLINUX alternate MBR (altmbr)", ""},
      {"Windows 7",
       WindowsStyleMbr("\x33\xC0\x8E\xD0\xBC\x00\x7C\x8E\xC0\x8E\xD8"sv, true, "\x63\x7B\x9A"sv),
       BootFamily::kWindowsMbr, "Windows NT 6+ MBR", "7 or later"},
      {"Windows Vista",
       WindowsStyleMbr("\x33\xC0\x8E\xD0\xBC\x00\x7C\x8E\xC0\x8E\xD8"sv, true, "\x62\x7A\x99"sv),
       BootFamily::kWindowsMbr, "Windows NT 6+ MBR", "Vista"},
      {"Windows XP",
       WindowsStyleMbr(
           "\x33\xC0\x8E\xD0\xBC\x00\x7C\xFB\x50\x07\x50\x1F\xFC\xBE\x1B\x7C\xBF\x1B\x06\x50\x57"sv,
           false, "\x2C\x44\x63"sv),
       BootFamily::kWindowsMbr, "Windows NT 5 MBR (2000, XP)", ""},
      {"MS-DOS",
       WindowsStyleMbr(
           "\xFA\x33\xC0\x8E\xD0\xBC\x00\x7C\x8B\xF4\x50\x07\x50\x1F\xFB\xFC\xBF\x00\x06"sv, false,
           ""sv),
       BootFamily::kWindowsMbr, "MS-DOS MBR (FDISK /MBR, Windows 95 to ME)", ""},
      {"GRUB Legacy", GrubLegacyStage1(), BootFamily::kGrubLegacy, "GRUB Legacy stage1",
       "stage1 3.2"},
      {"zero", SectorWith({}), BootFamily::kNone, "no boot code (all zero)", ""},
      {"unknown", SectorWith({0xFA, 0x31, 0xC0, 0xEB, 0xFE}), BootFamily::kUnknown, "unknown code",
       ""},
  };
  for (const Case& c : cases) {
    const BootCode code = IdentifyMbrCode(c.sector);
    EXPECT_EQ(code.family, c.family) << c.what;
    EXPECT_EQ(code.name, c.name) << c.what;
    EXPECT_EQ(code.version, c.version) << c.what;
    // The expected hash is taken over the first kMbrCodeBytes bytes of the same sector, so this
    // holds for any package version.
    EXPECT_EQ(code.sha256, Sha256Hex(std::span(c.sector).first(kMbrCodeBytes))) << c.what;
  }
}

TEST(IdentifyBootCode, DiskSignatureAndTableAreLeftOutOfTheMbrCode) {
  std::vector<uint8_t> a = SectorWith({0xFA, 0x31, 0xC0, 0x8E, 0xD8, 0xEB, 0xFE});
  std::vector<uint8_t> b = a;
  // The disk signature fills bytes 440 to 443 and the partition table starts at 446. Both lie past
  // the last code byte, 439, so the two sectors must still hash alike.
  Put(b, 440, "\x12\x34\x56\x78");
  b[446] = 0x80;
  b[450] = 0x83;
  EXPECT_EQ(IdentifyMbrCode(a).sha256, IdentifyMbrCode(b).sha256);
  b[439] = 0x90;  // the last code byte counts
  EXPECT_NE(IdentifyMbrCode(a).sha256, IdentifyMbrCode(b).sha256);
}

// Boot records the formatting tools write, and SYSLINUX's over mkfs.fat's: each recognised
// from its code, and the hash blind to the BPB (two volumes of other serials and sizes).
TEST(IdentifyBootCode, BootRecordsTheToolsWrite) {
  if (const std::string missing = test::MissingBootTools(); !missing.empty())
    GTEST_SKIP() << missing;
  struct Case {
    std::string script;
    BootFamily family;
    std::string name;
  };
  const Case cases[] = {
      {"truncate -s 1440K $IMG; mkfs.fat -F12 -i 11111111 $IMG", BootFamily::kStub,
       "mkfs.fat's non-boot stub"},
      {"truncate -s 40M $IMG; mkfs.fat -F16 -i 22222222 $IMG", BootFamily::kStub,
       "mkfs.fat's non-boot stub"},
      {"truncate -s 64M $IMG; mkfs.fat -F32 -i 33333333 $IMG", BootFamily::kStub,
       "mkfs.fat's non-boot stub"},
      {"truncate -s 40M $IMG; mkfs.fat -F16 $IMG; syslinux --install $IMG", BootFamily::kSyslinux,
       "SYSLINUX boot record (ldlinux)"},
      {"truncate -s 64M $IMG; mkfs.fat -F32 $IMG; syslinux --install $IMG", BootFamily::kSyslinux,
       "SYSLINUX boot record (ldlinux)"},
      {"truncate -s 16M $IMG; mkntfs -F -q -Q $IMG", BootFamily::kStub, "mkntfs's non-boot stub"},
      {"truncate -s 16M $IMG; mkfs.exfat $IMG", BootFamily::kNone, "no boot code (all zero)"},
  };
  std::string fat_stub_hash;
  for (const Case& c : cases) {
    test::TempDir dir;
    const auto image = BootToolImage(dir.path(), c.script + " >/dev/null");
    const std::vector<uint8_t> bytes = test::ReadFileBytes(image);
    ASSERT_GE(bytes.size(), 512u);
    // These images are bare volumes with no partition table, so the boot record is the file's
    // first sector.
    const BootCode code = IdentifyBootRecordCode(std::span(bytes).first(512));
    EXPECT_EQ(code.family, c.family) << c.script;
    EXPECT_EQ(code.name, c.name) << c.script;
    // "-F16 -i" picks the plain mkfs.fat row and passes over the SYSLINUX one, whose script has
    // "-F16 $IMG". The first row that matches only stores its hash and the second is compared with
    // it, so both rows have to stay in the table for the comparison to take place at all.
    if (c.script.find("-F16 -i") != std::string::npos ||
        c.script.find("-F12") != std::string::npos) {
      // FAT12 and FAT16 share mkfs.fat's code; their BPBs differ in every field but the jump.
      if (fat_stub_hash.empty())
        fat_stub_hash = code.sha256;
      else
        EXPECT_EQ(code.sha256, fat_stub_hash);
    }
  }
}

// One disk and what the analysis must say of it. The verdict parts are substrings that may stand
// anywhere in the verdict, whereas the findings have to match as a whole list: an empty list
// demands that there are none. An empty first_line is not checked.
struct ChainCase {
  std::string what;
  std::string script;
  BootVerdictLevel level;
  std::vector<std::string> verdict_parts;  // each found in the verdict lines
  std::vector<std::string> findings;       // the finding codes, sorted
  std::string first_line = {};             // the verdict's first line, where it matters
};

// The GRUB disks are made as grub-bios-setup makes them: the first 440 bytes of the package's
// boot.img into sector 0 and grub-mkimage's core image at the sector boot.img names (1 as
// shipped; 2048 written into its 64-bit field at 5Ch for a BIOS boot partition).
constexpr const char* kGrubOnMbr =
    "truncate -s 16M $IMG; printf 'label: dos\\n2048,,83\\n' | sfdisk -q --no-tell-kernel $IMG;"
    "dd if=$GRUB/boot.img of=$IMG bs=440 count=1 conv=notrunc status=none;"
    "dd if=$CORE of=$IMG bs=512 seek=1 conv=notrunc status=none;";
// Both offsets mean sector 2048, in the unit each tool takes: mkfs.fat counts sectors, syslinux
// counts bytes, and 2048 * 512 = 1048576. The 39936 blocks of 1 KiB make a volume of 39 MiB, which
// ends at 40 MiB. The image and its partition table have to be there already, so this goes after
// the steps that make them.
constexpr const char* kSyslinuxFat16 =
    "mkfs.fat -F16 --offset 2048 $IMG 39936 >/dev/null;"
    "syslinux --install --offset 1048576 $IMG;";

// The volume's 40960 blocks of 1 KiB are 40 MiB, the size of the partition, which runs from 1 MiB
// to 41 MiB. The rest of the 48 MiB image leaves room for the backup GPT at its end. Steps that
// use mtools reach the volume as $IMG@@1M, the byte offset of sector 2048.
constexpr const char* kEspFat32 =
    "truncate -s 48M $IMG; sgdisk -n 1:2048:+40M -t 1:ef00 $IMG >/dev/null;"
    "mkfs.fat -F32 --offset 2048 $IMG 40960 >/dev/null;";
// GRUB's EFI image as grub-install places it: its vendor directory and the fallback path.
constexpr const char* kGrubEfiFiles =
    "grub-mkimage -O x86_64-efi -o grubx64.efi -p /EFI/debian part_gpt fat;"
    "mmd -i $IMG@@1M ::/EFI ::/EFI/BOOT ::/EFI/debian;"
    "mcopy -i $IMG@@1M grubx64.efi ::/EFI/BOOT/BOOTX64.EFI;"
    "mcopy -i $IMG@@1M grubx64.efi ::/EFI/debian/grubx64.efi;";

TEST(BootChain, VerdictsOnDisksTheLoadersInstalled) {
  if (const std::string missing = test::MissingBootTools(); !missing.empty())
    GTEST_SKIP() << missing;
  // The "*" in sfdisk's line marks the partition active. mbr.bin and install-mbr look for that
  // mark, so the case without it writes its own table.
  const std::string active_fat16 =
      "truncate -s 41M $IMG; printf 'label: dos\\n2048,,6,*\\n' | sfdisk -q --no-tell-kernel $IMG;";
  // The eight octal bytes written at 92 (5Ch) are a number with its lowest byte first: the second
  // byte, 10 octal, is 8, and 8 * 256 = 2048. Only this pointer is set here, not the core image
  // itself, so the same text serves both the case that adds the core image at sector 2048 and the
  // one whose BIOS boot partition stays empty.
  const std::string gpt_bios_boot =
      "truncate -s 16M $IMG; sgdisk -n 1:2048:+1M -t 1:ef02 -n 2:0:0 -t 2:8300 $IMG >/dev/null;"
      "dd if=$GRUB/boot.img of=$IMG bs=440 count=1 conv=notrunc status=none;"
      "printf '\\000\\010\\000\\000\\000\\000\\000\\000' | dd of=$IMG bs=1 seek=92 conv=notrunc "
      "status=none;";
  // The rows fix how the level is chosen. kBoots needs just one whole path: GRUB code without its
  // core image beside a good UEFI loader still boots, and the findings stay. kBroken is for a disk
  // with boot code or an EFI system partition that leads nowhere. kNoBoot is for one with neither,
  // and a mere formatting stub counts as no code. Boot code is copied with bs=440 count=1, which
  // leaves the disk signature and the partition table as the earlier steps wrote them.
  const ChainCase cases[] = {
      {"GRUB on an MBR disk",
       kGrubOnMbr,
       BootVerdictLevel::kBoots,
       {"BIOS: GRUB 2 boot.img in sector 0, core image at sector 1 present (GRUB 2 diskboot"},
       {}},
      {"GRUB whose core sector was zeroed",
       std::string(kGrubOnMbr) +
           "dd if=/dev/zero of=$IMG bs=512 seek=1 count=1 conv=notrunc status=none;",
       BootVerdictLevel::kBroken,
       {"core image at sector 1: holds no GRUB code"},
       {"core-image-missing"}},
      {"GRUB on GPT in a BIOS boot partition",
       gpt_bios_boot + "dd if=$CORE of=$IMG bs=512 seek=2048 conv=notrunc status=none;",
       BootVerdictLevel::kBoots,
       {"core image at sector 2048 present", "in BIOS boot partition 1",
        "UEFI: no EFI system partition"},
       {}},
      {"GRUB on GPT whose BIOS boot partition is empty",
       gpt_bios_boot,
       BootVerdictLevel::kBroken,
       {"core image at sector 2048: holds no GRUB code"},
       {"core-image-missing"}},
      {"GRUB on GPT without a BIOS boot partition",
       "truncate -s 16M $IMG; sgdisk -n 1:2048:0 -t 1:8300 $IMG >/dev/null;"
       "dd if=$GRUB/boot.img of=$IMG bs=440 count=1 conv=notrunc status=none;",
       BootVerdictLevel::kBroken,
       {"core image at sector 1: holds no GRUB code"},
       {"core-image-missing", "no-bios-boot-partition"}},
      {"SYSLINUX's MBR and boot record on an active FAT16 partition",
       active_fat16 + kSyslinuxFat16 +
           "dd if=$SYSLINUX_MBR/mbr.bin of=$IMG bs=440 count=1 conv=notrunc status=none;",
       BootVerdictLevel::kBoots,
       {"BIOS: SYSLINUX MBR (mbr) in sector 0, loads the active partition 1 (sector 2048): "
        "SYSLINUX boot record (ldlinux)"},
       {}},
      {"SYSLINUX's MBR with no active partition",
       "truncate -s 41M $IMG; printf 'label: dos\\n2048,,6\\n' | sfdisk -q --no-tell-kernel $IMG;" +
           std::string(kSyslinuxFat16) +
           "dd if=$SYSLINUX_MBR/mbr.bin of=$IMG bs=440 count=1 conv=notrunc status=none;",
       BootVerdictLevel::kBroken,
       {"loads the active partition, but none is active"},
       {"no-active-partition"}},
      {"install-mbr with two active partitions",
       "truncate -s 16M $IMG; printf 'label: dos\\n2048,8M,83,*\\n,,83,*\\n' | sfdisk -q "
       "--no-tell-kernel $IMG; install-mbr --force $IMG;",
       BootVerdictLevel::kBroken,
       {"install-mbr MBR (mbr package) in sector 0, loads the active partition, but 2 are active"},
       {"several-active-partitions"}},
      {"install-mbr loading mkfs.fat's stub",
       active_fat16 +
           "mkfs.fat -F16 --offset 2048 $IMG 39936 >/dev/null; install-mbr --force $IMG;",
       BootVerdictLevel::kBroken,
       {"loads the active partition 1 (sector 2048): mkfs.fat's non-boot stub"},
       {"loaded-partition-no-code"}},
      {"SYSLINUX's GPT MBR and a legacy BIOS bootable partition",
       "truncate -s 41M $IMG; sgdisk -n 1:2048:0 -t 1:0700 -A 1:set:2 $IMG >/dev/null;" +
           std::string(kSyslinuxFat16) +
           "dd if=$SYSLINUX_MBR/gptmbr.bin of=$IMG bs=440 count=1 conv=notrunc status=none;",
       BootVerdictLevel::kBoots,
       {"loads the legacy BIOS bootable partition 1 (sector 2048): SYSLINUX boot record"},
       {}},
      {"a disk sfdisk made",
       "truncate -s 16M $IMG; printf 'label: dos\\n2048,,83\\n' | sfdisk -q --no-tell-kernel $IMG;",
       BootVerdictLevel::kNoBoot,
       {"BIOS: no boot code in sector 0", "UEFI: no EFI system partition"},
       {}},
      {"a superfloppy mkfs.fat made",
       "truncate -s 1440K $IMG; mkfs.fat -F12 $IMG >/dev/null;",
       BootVerdictLevel::kNoBoot,
       {"BIOS: no boot code in the volume's boot record at sector 0 (mkfs.fat's non-boot stub)"},
       {}},
      {"GRUB for x86_64-efi placed in a FAT32 EFI system partition with mtools",
       std::string(kEspFat32) + kGrubEfiFiles,
       BootVerdictLevel::kBoots,
       {"UEFI: EFI system partition 1 (FAT32): \\EFI\\BOOT\\BOOTX64.EFI, "
        "\\EFI\\debian\\grubx64.efi"},
       {}},
      {"the same on FAT16, the vendor's directory with a long name",
       "truncate -s 48M $IMG; sgdisk -n 1:2048:+40M -t 1:ef00 $IMG >/dev/null;"
       "mkfs.fat -F16 --offset 2048 $IMG 40960 >/dev/null;"
       "grub-mkimage -O x86_64-efi -o grubx64.efi -p /EFI/debian part_gpt fat;"
       "mmd -i $IMG@@1M ::/EFI ::/EFI/Debian_Long_Vendor_Name;"
       "mcopy -i $IMG@@1M grubx64.efi ::/EFI/Debian_Long_Vendor_Name/shimx64-long-name.efi;",
       BootVerdictLevel::kBoots,
       {"UEFI: EFI system partition 1 (FAT16): "
        "\\EFI\\Debian_Long_Vendor_Name\\shimx64-long-name.efi"},
       {"esp-no-fallback"}},
      {"an EFI system partition whose loader is not an EFI application",
       std::string(kEspFat32) + "echo text > notpe.efi; mmd -i $IMG@@1M ::/EFI ::/EFI/BOOT;"
                                "mcopy -i $IMG@@1M notpe.efi ::/EFI/BOOT/BOOTX64.EFI;",
       BootVerdictLevel::kBroken,
       {"UEFI: EFI system partition 1 (FAT32) holds no loader"},
       {"esp-loader-not-pe", "esp-no-loader"}},
      {"BIOS code whose core image is missing beside a whole UEFI path",
       std::string(kEspFat32) + kGrubEfiFiles +
           "dd if=$GRUB/boot.img of=$IMG bs=440 count=1 conv=notrunc status=none;",
       BootVerdictLevel::kBoots,
       {"BIOS: GRUB 2 boot.img in sector 0, core image at sector 1: holds no GRUB code"},
       {"core-image-missing", "no-bios-boot-partition"},
       "UEFI: EFI system partition 1 (FAT32): \\EFI\\BOOT\\BOOTX64.EFI, "
       "\\EFI\\debian\\grubx64.efi"},
      {"an empty FAT32 EFI system partition",
       kEspFat32,
       BootVerdictLevel::kBroken,
       {"UEFI: EFI system partition 1 (FAT32) holds no loader"},
       {"esp-no-loader"}},
      {"a GPT disk whose EFI system partition holds ext4",
       "truncate -s 48M $IMG; sgdisk -n 1:2048:+40M -t 1:ef00 $IMG >/dev/null;"
       "mke2fs -q -t ext4 -E offset=1048576 $IMG 40M;",
       BootVerdictLevel::kBroken,
       {"UEFI: EFI system partition 1 is not FAT"},
       {"esp-not-fat"}},
      {"an image cut short below its partition's end",
       "truncate -s 16M $IMG; printf 'label: dos\\n2048,,83\\n' | sfdisk -q --no-tell-kernel $IMG;"
       "truncate -s 8M $IMG;",
       BootVerdictLevel::kNoBoot,
       {"BIOS: no boot code in sector 0"},
       {"partition-past-capacity"}},
      {"a GPT data disk",
       "truncate -s 16M $IMG; sgdisk -n 1:2048:0 -t 1:8300 $IMG >/dev/null;",
       BootVerdictLevel::kNoBoot,
       {"UEFI: no EFI system partition"},
       {"no-esp"}},
  };
  for (const ChainCase& c : cases) {
    // Each case has a folder of its own, so an image or a helper file such as notpe.efi is not
    // there for the next case.
    test::TempDir dir;
    const BootAnalysis analysis = AnalyseImage(BootToolImage(dir.path(), c.script));
    const std::string verdict = VerdictText(analysis);
    // Levels are compared as words, so that a failure prints "boots" or "broken" and not a bare
    // enum value.
    EXPECT_EQ(BootVerdictLevelText(analysis.level), BootVerdictLevelText(c.level)) << c.what << "\n"
                                                                                   << verdict;
    for (const std::string& part : c.verdict_parts)
      EXPECT_TRUE(Has(verdict, part)) << c.what << ": no '" << part << "' in\n" << verdict;
    EXPECT_EQ(FindingCodes(analysis), c.findings) << c.what << "\n" << verdict;
    // front() needs a line to be there. When the verdict is empty, the search for the row's parts
    // above has already failed, so skipping this hides nothing.
    if (!c.first_line.empty() && !analysis.verdict.empty()) {
      EXPECT_EQ(analysis.verdict.front(), c.first_line) << c.what;
    }
  }
}

// Disks the tools made, then damaged: where booting stops, and the path it boots on when the
// other one is broken, in the verdict's first words and in the JSON.
TEST(BootVerdict, SaysWhereBootingStopsAndOnWhichPath) {
  if (const std::string missing = test::MissingBootTools(); !missing.empty())
    GTEST_SKIP() << missing;
  struct Case {
    std::string what;
    std::string script;
    BootVerdictLevel level;
    std::string verdict_text;                // BootVerdictText: the words after "Verdict: "
    std::vector<std::string> verdict_parts;  // each found in the verdict lines
    std::vector<std::string> findings;       // the finding codes, sorted
    const char* only_path;                   // the JSON's boots_only_on; nullptr: null
  };
  // GRUB in a BIOS boot partition (the core image at 2048, as boot.img names it), beside an
  // EFI system partition made FAT32 at sector 4096.
  const std::string grub_gpt =
      "truncate -s 64M $IMG; sgdisk -n 1:2048:+1M -t 1:ef02 -n 2:0:+40M -t 2:ef00 -n 3:0:0 -t "
      "3:8300 $IMG >/dev/null; mkfs.fat -F32 --offset 4096 $IMG 40960 >/dev/null;"
      "dd if=$GRUB/boot.img of=$IMG bs=440 count=1 conv=notrunc status=none;"
      "printf '\\000\\010\\000\\000\\000\\000\\000\\000' | dd of=$IMG bs=1 seek=92 conv=notrunc "
      "status=none; dd if=$CORE of=$IMG bs=512 seek=2048 conv=notrunc status=none;";
  // The 2M offset is the EFI system partition of grub_gpt: 2 MiB / 512 = sector 4096. The other
  // test's kGrubEfiFiles writes at 1M and would hit the BIOS boot partition here.
  const std::string esp_loaders =
      "grub-mkimage -O x86_64-efi -o grubx64.efi -p /EFI/debian part_gpt fat;"
      "mmd -i $IMG@@2M ::/EFI ::/EFI/BOOT;"
      "mcopy -i $IMG@@2M grubx64.efi ::/EFI/BOOT/BOOTX64.EFI;";
  // Only the header in sector 1 is zeroed; the partition entries and the backup at the disk's end
  // stay as they were.
  const std::string zero_primary_gpt =
      "dd if=/dev/zero of=$IMG bs=512 seek=1 count=1 conv=notrunc status=none;";
  // The backup GPT header is the disk's last sector. The shell works it out from the file's size:
  // 64 MiB / 512 - 1 = 131071.
  const std::string zero_backup_gpt =
      "dd if=/dev/zero of=$IMG bs=512 seek=$(( $(stat -c %s $IMG) / 512 - 1 )) count=1 "
      "conv=notrunc status=none;";
  // sfdisk writes the table first and mbr.bin goes in last, 440 bytes only, so the active mark
  // survives. Two rows further down delete ldlinux.sys. The boot record finds that file by sector
  // and not by name, so the disk boots on until something takes its clusters: the fill file's
  // 39000000 bytes need nearly all of the volume's 40894464.
  const std::string syslinux_active =
      "truncate -s 41M $IMG; printf 'label: dos\\n2048,,6,*\\n' | sfdisk -q --no-tell-kernel "
      "$IMG;" +
      std::string(kSyslinuxFat16) +
      "dd if=$SYSLINUX_MBR/mbr.bin of=$IMG bs=440 count=1 conv=notrunc status=none;";
  // Begins with "then" because the verdict has just named the core image as present: the firmware
  // and boot.img do their part, and booting stops only when the core image looks for its files.
  const std::string rescue =
      "then GRUB stops at its rescue prompt: its core image finds "
      "/boot/grub through the partition table, and ";
  // With the primary GPT header alone gone, esp-no-loader is still expected, so the EFI system
  // partition must still be found; with both gone, just grub-table-gone is left. Either way GRUB
  // is stuck. only_path is set where one path boots and the other is there but broken. A disk
  // without any EFI system partition simply boots: a path that does not exist does not count as a
  // broken one.
  const Case cases[] = {
      {"GRUB on GPT whose two GPT headers were zeroed",
       grub_gpt + zero_primary_gpt + zero_backup_gpt,
       BootVerdictLevel::kBroken,
       "broken",
       {"core image at sector 2048 present", rescue + "both GPT headers are gone"},
       {"grub-table-gone"},
       nullptr},
      {"GRUB on GPT whose primary GPT header was zeroed",
       grub_gpt + zero_primary_gpt,
       BootVerdictLevel::kBroken,
       "broken",
       {rescue + "the GPT header at sector 1 is gone"},
       {"esp-no-loader", "grub-table-gone"},
       nullptr},
      {"GRUB on an MBR disk whose four entries were zeroed",
       std::string(kGrubOnMbr) +
           "dd if=/dev/zero of=$IMG bs=1 seek=446 count=64 conv=notrunc status=none;",
       BootVerdictLevel::kBroken,
       "broken",
       {"core image at sector 1 present", rescue + "the MBR's four partition entries are empty"},
       {"grub-table-gone"},
       nullptr},
      {"GRUB on GPT and a loader in the EFI system partition: both paths whole",
       grub_gpt + esp_loaders,
       BootVerdictLevel::kBoots,
       "boots",
       {"in BIOS boot partition 1", "UEFI: EFI system partition 2 (FAT32): "},
       {},
       nullptr},
      {"a loader in the EFI system partition, GRUB's core image zeroed",
       grub_gpt + esp_loaders +
           "dd if=/dev/zero of=$IMG bs=512 seek=2048 count=1 conv=notrunc status=none;",
       BootVerdictLevel::kBoots,
       "boots on UEFI only: BIOS: GRUB 2 boot.img in sector 0, core image at sector 2048: holds "
       "no GRUB code",
       {"UEFI: EFI system partition 2 (FAT32): \\EFI\\BOOT\\BOOTX64.EFI"},
       {"core-image-missing"},
       "uefi"},
      {"a loader in the EFI system partition, SYSLINUX's GPT MBR with nothing to load",
       grub_gpt + esp_loaders +
           "dd if=$SYSLINUX_MBR/gptmbr.bin of=$IMG bs=440 count=1 conv=notrunc status=none;",
       BootVerdictLevel::kBoots,
       "boots on UEFI only: BIOS: SYSLINUX GPT MBR (gptmbr) in sector 0, loads the GPT partition "
       "marked legacy BIOS bootable, but none is",
       {},
       {"no-active-partition"},
       "uefi"},
      {"GRUB whole, the EFI system partition empty",
       grub_gpt,
       BootVerdictLevel::kBoots,
       "boots on BIOS only: UEFI: EFI system partition 2 (FAT32) holds no loader",
       {},
       {"esp-no-loader"},
       "bios"},
      {"GRUB whole, the EFI system partition's loader not an EFI application",
       grub_gpt + "echo text > notpe.efi; mmd -i $IMG@@2M ::/EFI ::/EFI/BOOT;"
                  "mcopy -i $IMG@@2M notpe.efi ::/EFI/BOOT/BOOTX64.EFI;",
       BootVerdictLevel::kBoots,
       "boots on BIOS only: UEFI: EFI system partition 2 (FAT32) holds no loader",
       {},
       {"esp-loader-not-pe", "esp-no-loader"},
       "bios"},
      {"SYSLINUX's MBR, the active partition's boot record and ldlinux.sys",
       syslinux_active,
       BootVerdictLevel::kBoots,
       "boots",
       {"BIOS: SYSLINUX MBR (mbr) in sector 0, loads the active partition 1 (sector 2048): "
        "SYSLINUX boot record (ldlinux), then ldlinux.sys at sector "},
       {},
       nullptr},
      {"SYSLINUX's MBR, then GRUB's boot.img in the active partition, then its core image",
       "truncate -s 16M $IMG; printf 'label: dos\\n2048,,83,*\\n' | sfdisk -q --no-tell-kernel "
       "$IMG; dd if=$SYSLINUX_MBR/mbr.bin of=$IMG bs=440 count=1 conv=notrunc status=none;"
       "dd if=$GRUB/boot.img of=$IMG bs=512 seek=2048 conv=notrunc status=none;"
       "dd if=$CORE of=$IMG bs=512 seek=1 conv=notrunc status=none;",
       BootVerdictLevel::kBoots,
       "boots",
       {"BIOS: SYSLINUX MBR (mbr) in sector 0, loads the active partition 1 (sector 2048): GRUB 2 "
        "boot.img, then core image at sector 1 present (GRUB 2 diskboot"},
       {},
       nullptr},
      {"the same without the core image",
       "truncate -s 16M $IMG; printf 'label: dos\\n2048,,83,*\\n' | sfdisk -q --no-tell-kernel "
       "$IMG; dd if=$SYSLINUX_MBR/mbr.bin of=$IMG bs=440 count=1 conv=notrunc status=none;"
       "dd if=$GRUB/boot.img of=$IMG bs=512 seek=2048 conv=notrunc status=none;",
       BootVerdictLevel::kBroken,
       "broken",
       {"(sector 2048): GRUB 2 boot.img, then core image at sector 1: holds no GRUB code"},
       {"loaded-chain-broken"},
       nullptr},
      {"ldlinux.sys deleted with mtools: its bytes still there, its clusters free",
       syslinux_active + "mattrib -i $IMG@@1M -r -s -h ::/ldlinux.sys;"
                         "mdel -i $IMG@@1M ::/ldlinux.sys;",
       BootVerdictLevel::kBoots,
       "boots",
       {"present (SYSLINUX ", "but deleted from its file system"},
       {"loader-file-deleted"},
       nullptr},
      {"ldlinux.sys deleted and a file written over its clusters",
       syslinux_active + "mattrib -i $IMG@@1M -r -s -h ::/ldlinux.sys;"
                         "mdel -i $IMG@@1M ::/ldlinux.sys; head -c 39000000 /dev/zero | tr "
                         "'\\000' x > fill; mcopy -i $IMG@@1M fill ::/fill;",
       BootVerdictLevel::kBroken,
       "broken",
       {"SYSLINUX boot record (ldlinux), then ldlinux.sys at sector ",
        ": not there (reinstall SYSLINUX)"},
       {"loaded-chain-broken"},
       nullptr},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const BootAnalysis analysis = AnalyseImage(BootToolImage(dir.path(), c.script));
    const std::string verdict = VerdictText(analysis);
    EXPECT_EQ(BootVerdictLevelText(analysis.level), BootVerdictLevelText(c.level)) << c.what << "\n"
                                                                                   << verdict;
    EXPECT_EQ(BootVerdictText(analysis), c.verdict_text) << c.what << "\n" << verdict;
    for (const std::string& part : c.verdict_parts)
      EXPECT_TRUE(Has(verdict, part)) << c.what << ": no '" << part << "' in\n" << verdict;
    // The whole list has to match here too, so a row that damages one thing also shows that no
    // other finding comes along with it.
    EXPECT_EQ(FindingCodes(analysis), c.findings) << c.what << "\n" << verdict;
    const nlohmann::json j = BootAnalysisJson(analysis);
    EXPECT_EQ(j["verdict"], BootVerdictLevelText(c.level)) << c.what;
    EXPECT_EQ(j["verdict_text"], c.verdict_text) << c.what;
    // A null is expected where no single path is named. In nlohmann::json, reading a key of a
    // const object with [] requires the key to be there, so the member has to be written even when
    // it has nothing to say.
    EXPECT_EQ(j["boots_only_on"], c.only_path ? nlohmann::json(c.only_path) : nlohmann::json())
        << c.what;
    // The text report's verdict line says the same words.
    EXPECT_EQ(BootAnalysisLines(analysis).at(1), "Verdict: " + c.verdict_text) << c.what;
    // The Boot tab's caption names the path it boots on, then that path's line.
    if (c.only_path != nullptr) {
      const std::string caption = BuildBootScreen(DriveBoot{{}, analysis}, 0).caption;
      const std::string expected = std::string(c.only_path) == "uefi"
                                       ? "BOOTS ON UEFI ONLY - UEFI: "
                                       : "BOOTS ON BIOS ONLY - BIOS: ";
      // Just the start is compared, since what follows is that path's own verdict line and differs
      // from row to row.
      EXPECT_TRUE(caption.starts_with(expected)) << caption;
    }
  }
}

// The first sector of a partition named after the file system that mkfs put there: its own
// structure (XFS), or the boot area it leaves free (Btrfs, ext4); an MBR loading it finds no
// code there.
TEST(BootCode, FirstSectorsOfFileSystemsAreNamed) {
  if (const std::string missing = test::MissingBootTools(); !missing.empty())
    GTEST_SKIP() << missing;
  for (const char* tool : {"mkfs.xfs", "mkfs.btrfs"}) {
    // Asked for one at a time, so that the skip message names the tool that is not there.
    if (!test::HaveTool(tool))
      GTEST_SKIP() << tool << " is not installed (scripts/bootstrap installs it)";
  }
  struct Case {
    std::string mkfs;  // makes the file system in part.img, then copied to sector 2048
    std::string name;
    BootFamily family;
  };
  // XFS puts its superblock in the partition's first sector, so the sector belongs to the file
  // system. Btrfs has its superblock at 64 KiB and ext4 at 1024 bytes, so their first sector is
  // free and the name has to come from further in. Every part.img fits the disk: the largest is
  // 300 MiB, and 319 MiB are left after the first MiB.
  const Case cases[] = {
      {"truncate -s 300M part.img; mkfs.xfs -q part.img", "XFS superblock",
       BootFamily::kFileSystem},
      {"truncate -s 130M part.img; mkfs.btrfs -q part.img >/dev/null",
       "Btrfs: no boot code in its boot area (all zero)", BootFamily::kNone},
      {"truncate -s 16M part.img; mke2fs -q -t ext4 part.img",
       "ext4: no boot code in its boot "
       "area (all zero)",
       BootFamily::kNone},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    // Random bytes first where the file system goes: what mkfs leaves of them is what a disk
    // that held something else would show.
    const BootAnalysis analysis = AnalyseImage(BootToolImage(
        dir.path(), c.mkfs +
                        "; truncate -s 320M $IMG;"
                        "printf 'label: dos\\n2048,,83,*\\n' | sfdisk -q --no-tell-kernel $IMG;"
                        "head -c 512 /dev/urandom | dd of=$IMG bs=512 seek=2048 conv=notrunc "
                        "status=none; dd if=part.img of=$IMG bs=1M seek=1 conv=notrunc,sparse "
                        "status=none; install-mbr --force $IMG;"));
    const BootLocation* partition = LocationOfPartition(analysis, 1);
    // ASSERT and not EXPECT, as the lines below follow the pointer.
    ASSERT_NE(partition, nullptr) << c.mkfs;
    EXPECT_EQ(partition->code.name, c.name) << c.mkfs;
    EXPECT_EQ(partition->code.family, c.family) << c.mkfs;
    // The XFS sector is not empty, and still nothing in it can run. All three rows therefore end
    // in the same finding below.
    EXPECT_FALSE(partition->code.Runs()) << c.mkfs;
    EXPECT_TRUE(Has(VerdictText(analysis), "loads the active partition 1 (sector 2048): " + c.name))
        << VerdictText(analysis);
    EXPECT_EQ(FindingCodes(analysis), std::vector<std::string>{"loaded-partition-no-code"})
        << c.mkfs;
  }
}

TEST(BootChain, SyslinuxBootRecordLeadsToLdlinuxWithItsVersion) {
  if (const std::string missing = test::MissingBootTools(); !missing.empty())
    GTEST_SKIP() << missing;
  test::TempDir dir;
  // No MBR code is installed here: sector 0 has just the table sfdisk wrote. The chain under test
  // is the partition's own, from its boot record on, whatever sector 0 leads to.
  const BootAnalysis analysis = AnalyseImage(
      BootToolImage(dir.path(),
                    "truncate -s 41M $IMG; printf 'label: dos\\n2048,,6,*\\n' | sfdisk -q "
                    "--no-tell-kernel $IMG;" +
                        std::string(kSyslinuxFat16)));
  const BootLocation* partition = LocationOfPartition(analysis, 1);
  ASSERT_NE(partition, nullptr);
  ASSERT_EQ(partition->chain.size(), 1u);
  const BootLink& link = partition->chain.front();
  EXPECT_TRUE(link.holds) << link.text;
  // The installer's version, as its own banner gives it.
  std::string banner;
  test::RunCommand("syslinux --version 2>&1 | head -1", &banner);
  // An empty string is found in any text, so without this check a version that was not decoded
  // would pass the next one.
  EXPECT_FALSE(partition->code.version.empty());
  EXPECT_TRUE(Has(banner, partition->code.version)) << banner << " / " << partition->code.version;
  // The link's text and the sum at the end both use the sector, so the test stops here when there
  // is none.
  ASSERT_TRUE(link.sector.has_value());
  EXPECT_TRUE(Has(link.text,
                  "ldlinux.sys at sector " + std::to_string(*link.sector) + " present (SYSLINUX "));
  // ldlinux.sys's first cluster as mtools gives it ("::/ldlinux.sys <3-118>"), as a sector.
  std::string clusters;
  ASSERT_EQ(
      test::RunCommand(
          "mshowfat -i '" + (dir.path() / "disk.img").string() + "@@1M' ::/ldlinux.sys", &clusters),
      0)
      << clusters;
  // stoull stops at the first character that is no digit, so "<3-118>" gives 3.
  const uint64_t first_cluster = std::stoull(clusters.substr(clusters.find('<') + 1));
  const DiskContext disk =
      MakeDiskContext(std::make_shared<ImageFileSource>((dir.path() / "disk.img").string()));
  // The volume is opened at the partition's first sector, and its first_data_sector counts from
  // there, not from the start of the disk.
  const FatVolumeResult volume = OpenFatVolume(disk, 2048);
  ASSERT_TRUE(volume.volume) << volume.error;
  // FAT numbers its data clusters from 2, hence the subtraction. If the data began at sector 200
  // of the volume with 4 sectors to a cluster, cluster 3 would lie at 2048 + 200 + 1 * 4 = 2252.
  // The expected sector thus comes from mtools and the volume's layout, independent of how the
  // analysis followed the boot record.
  EXPECT_EQ(*link.sector, 2048 + volume.volume->first_data_sector +
                              (first_cluster - 2) * volume.volume->sectors_per_cluster);
}

// A sector the code leads to that cannot be read is named with its error and never taken for
// an empty one.
TEST(BootChain, UnreadableCoreSectorIsNamedNotDecoded) {
  if (const std::string missing = test::MissingBootTools(); !missing.empty())
    GTEST_SKIP() << missing;
  test::TempDir dir;
  const auto image = BootToolImage(dir.path(), kGrubOnMbr);
  auto drive = std::make_shared<ScriptedDriveSource>(test::ReadFileBytes(image), "grub.img");
  // Byte 512 is sector 1, where kGrubOnMbr puts the core image. Sector 0 can still be read, so the
  // analysis knows where the code leads and fails only on the way there.
  drive->FailReadAt(512, EIO);
  const DiskContext disk = test::ContextOf(drive);
  const BootAnalysis analysis = AnalyseBoot(disk, BuildDiskMap(disk));
  ASSERT_FALSE(analysis.locations.empty());
  ASSERT_EQ(analysis.locations.front().chain.size(), 1u);
  const BootLink& link = analysis.locations.front().chain.front();
  EXPECT_FALSE(link.holds);
  EXPECT_EQ(link.read_error, EIO);
  EXPECT_TRUE(Has(link.text, "grub.img: sector 1 could not be read")) << link.text;
  // The code must not be core-image-missing: a failed read tells nothing about what the sector
  // holds.
  EXPECT_EQ(FindingCodes(analysis), std::vector<std::string>{"core-image-unread"});
  // The path still counts as broken, since a sector that cannot be read here cannot be relied on
  // to load.
  EXPECT_EQ(analysis.level, BootVerdictLevel::kBroken);
}

// A drive whose size cannot be told is still read where it can be: every location and chain.
TEST(BootChain, DiskOfUnknownSizeIsStillFollowed) {
  if (const std::string missing = test::MissingBootTools(); !missing.empty())
    GTEST_SKIP() << missing;
  test::TempDir dir;
  const auto image = BootToolImage(dir.path(), kGrubOnMbr);
  DiskContext disk = test::ContextOf(
      std::make_shared<ScriptedDriveSource>(test::ReadFileBytes(image), "unsized.img"));
  // The context is made first and then changed to what a failed size query leaves: size 0 together
  // with an error. The change has to come before the map is built, as both the map and the
  // analysis take this context. Code that read the 0 as a limit would place every sector past the
  // disk's end and follow nothing.
  disk.size_bytes = 0;
  disk.size_error = EIO;
  const BootAnalysis analysis = AnalyseBoot(disk, BuildDiskMap(disk));
  // Sector 0 and the one partition: the partition must not be dropped for lying past a size of 0.
  ASSERT_EQ(analysis.locations.size(), 2u);
  EXPECT_EQ(analysis.locations[1].place, "partition 1");
  ASSERT_EQ(analysis.locations[0].chain.size(), 1u);
  EXPECT_TRUE(analysis.locations[0].chain[0].holds) << analysis.locations[0].chain[0].text;
  EXPECT_EQ(analysis.level, BootVerdictLevel::kBoots);
}

TEST(BootChain, HybridMbrIsExplainedEntryByEntry) {
  if (const std::string missing = test::MissingBootTools(); !missing.empty())
    GTEST_SKIP() << missing;
  test::TempDir dir;
  // The printf lands at byte 446 + 32 + 12 = 490. The table starts at 446, 32 skips two entries of
  // 16 bytes, and 12 is where an entry keeps its sector count. The octal bytes are FFh 3Fh, lowest
  // first, so the count becomes 3FFFh = 16383, one less than the 16384 sectors of 8 MiB that the
  // GPT gives the partition.
  const auto image =
      BootToolImage(dir.path(),
                    "truncate -s 32M $IMG; sgdisk -n 1:2048:+8M -t 1:0700 -n 2:0:+8M -t 2:8300 "
                    "-n 3:0:0 -t 3:8300 $IMG >/dev/null; sgdisk -h 1:2 $IMG >/dev/null;"
                    // The MBR's copy of partition 2 made one sector shorter than the GPT's.
                    "printf '\\377\\077\\000\\000' | dd of=$IMG bs=1 seek=$((446+32+12)) "
                    "conv=notrunc status=none;");
  const BootAnalysis analysis = AnalyseImage(image);
  std::vector<std::string> texts;
  for (const HybridEntry& entry : analysis.hybrid)
    texts.push_back(entry.text);
  // The protective entry and the two partitions named in "-h 1:2"; partition 3 was not named and
  // has no entry in the MBR. The assertion comes first because the lines below index the list.
  ASSERT_EQ(texts.size(), 3u) << ::testing::PrintToString(texts);
  // sgdisk puts the protective entry first.
  EXPECT_EQ(texts[0], "MBR entry 1 (EEh EFI GPT protective, sectors 1 to 2047): protects the GPT");
  // 8 MiB are 16384 sectors, so partition 1 ends at 2048 + 16384 - 1 = 18431, and partition 2
  // starts at the next sector.
  EXPECT_EQ(texts[1],
            "MBR entry 2 (07h NTFS or HPFS, sectors 2048 to 18431): mirrors GPT partition 1 "
            "(Microsoft basic data)");
  // The MBR's shorter count gives the end 18432 + 16383 - 1 = 34814, where the GPT's partition
  // ends at 34815. The entry still counts as a mirror of partition 2, with the difference spelled
  // out.
  EXPECT_EQ(texts[2],
            "MBR entry 3 (83h Linux, sectors 18432 to 34814): mirrors GPT partition 2 (Linux "
            "filesystem), but the GPT gives it 16384 sectors, the MBR 16383");
  EXPECT_EQ(FindingCodes(analysis), (std::vector<std::string>{"hybrid-mismatch", "no-esp"}));
}

TEST(BootJson, CarriesEachLocationItsChainAndTheVerdict) {
  if (const std::string missing = test::MissingBootTools(); !missing.empty())
    GTEST_SKIP() << missing;
  test::TempDir dir;
  const BootAnalysis analysis = AnalyseImage(BootToolImage(dir.path(), kGrubOnMbr));
  const nlohmann::json j = BootAnalysisJson(analysis);
  EXPECT_EQ(j["verdict"], "boots");
  ASSERT_EQ(j["locations"].size(), 2u);
  // A reference into j, not a copy, so j has to stay alive while it is used.
  const nlohmann::json& zero = j["locations"][0];
  EXPECT_EQ(zero["place"], "sector 0");
  EXPECT_EQ(zero["family"], "grub2");
  // Compared with the analysis and not with a fixed digest, so another GRUB package does not upset
  // the test.
  EXPECT_EQ(zero["code_sha256"], analysis.locations[0].code.sha256);
  EXPECT_EQ(zero["leads_to"][0]["sector"], 1);
  EXPECT_EQ(zero["leads_to"][0]["holds"], true);
  // sfdisk only made the partition and nothing was written into it, so its first sector is zero
  // and has no loader's code.
  EXPECT_EQ(j["locations"][1]["family"], "none");
  EXPECT_TRUE(j["findings"].empty());
}

// bootlens-report --boot as a user runs it: the text's verdict on top, the JSON's boot member
// beside the map, and --map --boot giving both, the map first.
TEST(BootReport, TextJsonAndWithTheMap) {
  if (const std::string missing = test::MissingBootTools(); !missing.empty())
    GTEST_SKIP() << missing;
  test::TempDir dir;
  // With the core sector zeroed there is a broken link and a finding, so each form of the report
  // has something to carry besides the verdict.
  const std::string image = BootToolImage(
      dir.path(), std::string(kGrubOnMbr) +
                      "dd if=/dev/zero of=$IMG bs=512 seek=1 count=1 conv=notrunc status=none;");
  const test::ReportRun text = test::Report("--boot '" + image + "'");
  // Status 0 although the verdict is "broken": a disk that does not boot is a result of the
  // report, not a failure of the program.
  EXPECT_EQ(text.status, 0) << text.err;
  ASSERT_GE(text.out.size(), 3u) << text.text;
  EXPECT_EQ(text.out[0], "Boot analysis of " + image);
  EXPECT_EQ(text.out[1], "Verdict: broken");
  EXPECT_EQ(text.out[2],
            "  BIOS: GRUB 2 boot.img in sector 0, core image at sector 1: holds no GRUB code");
  EXPECT_TRUE(test::HasLine(text.out, "    -> [broken] core image at sector 1: holds no GRUB code"))
      << text.text;

  const test::ReportRun json_run = test::Report("--json --boot '" + image + "'");
  EXPECT_EQ(json_run.status, 0) << json_run.err;
  const nlohmann::json document = nlohmann::json::parse(json_run.text);
  EXPECT_EQ(document["boot"]["verdict"], "broken");
  EXPECT_EQ(document["boot"]["findings"][0]["code"], "core-image-missing");
  // The map's members are in the document although --map was not given, so the boot member must
  // not take their place.
  EXPECT_EQ(document["table"]["kind"], "mbr");

  const test::ReportRun both = test::Report("--map --boot '" + image + "'");
  // Stops here when nothing was printed, as front() needs a line.
  ASSERT_FALSE(both.out.empty());
  EXPECT_EQ(both.out.front(), "Disk map of " + image);
  EXPECT_TRUE(test::HasLine(both.out, "Boot analysis of " + image)) << both.text;
}

// Widens each character to a 16-bit unit, low byte first, and closes the text with a 16-bit NUL.
// The high byte is always zero, so only ASCII comes out right.
void AppendUtf16(std::vector<uint8_t>& bytes, const std::string& ascii) {
  for (char c : ascii) {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(0);
  }
  bytes.push_back(0);
  bytes.push_back(0);
}

// The length field counts the node's own four header bytes too, hence the + 4, and is stored low
// byte first. The 38-byte hard-drive body gives 42 and an empty body gives 4. It has 16 bits, so a
// body may have at most 65531 bytes.
void AppendNode(std::vector<uint8_t>& bytes, uint8_t type, uint8_t subtype,
                const std::vector<uint8_t>& body) {
  bytes.push_back(type);
  bytes.push_back(subtype);
  const auto length = static_cast<uint16_t>(body.size() + 4);
  bytes.push_back(static_cast<uint8_t>(length));
  bytes.push_back(static_cast<uint8_t>(length >> 8));
  bytes.insert(bytes.end(), body.begin(), body.end());
}

// An EFI_LOAD_OPTION as efibootmgr writes it: HD(number,GPT,guid,start,size)/File(path), or
// a PCI node alone when `guid` is empty (a network boot entry).
std::vector<uint8_t> LoadOption(const std::string& description, const std::string& guid,
                                const std::string& path) {
  std::vector<uint8_t> device_path;
  if (guid.empty()) {
    AppendNode(device_path, 0x01, 0x01, {0x00, 0x1F});
  } else {
    // The body is 4 + 8 + 8 + 16 + 1 + 1 = 38 bytes: partition number, start, size, signature and
    // two bytes that say how to read the signature.
    std::vector<uint8_t> hd(38);
    WriteLe32(hd.data(), 1);
    // Start and size are those of the partition kEspFat32 makes: 81920 sectors of 512 bytes are 40
    // MiB. The firmware test below relies on this when it looks for the entries on such a disk.
    WriteLe64(hd.data() + 4, 2048);
    WriteLe64(hd.data() + 12, 81920);
    // The GUID as stored: its first three groups little-endian.
    const std::string hex = [&] {
      std::string h;
      for (char c : guid)
        if (c != '-')
          h.push_back(c);
      return h;
    }();
    // Byte i of the GUID is written in digits 2i and 2i + 1 once the dashes are out.
    auto byte = [&](size_t i) {
      return static_cast<uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    };
    // Position by position, which byte of the text is stored there. "12345678-9abc-def0" becomes
    // 78 56 34 12, BC 9A, F0 DE, and the last eight bytes stay in the order they are written in.
    const size_t order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (size_t i = 0; i < 16; ++i)
      hd[20 + i] = byte(order[i]);
    hd[36] = 2;  // GPT
    hd[37] = 2;  // GUID signature
    AppendNode(device_path, 0x04, 0x01, hd);
    std::vector<uint8_t> file;
    AppendUtf16(file, path);
    AppendNode(device_path, 0x04, 0x04, file);
  }
  // The node that ends a device path has no body. It is added for both kinds of entry, and its
  // four bytes count towards the path's length below.
  AppendNode(device_path, 0x7F, 0xFF, {});
  // Four attribute bytes, the lowest bit meaning active, then two for the length of the device
  // path. That length stands ahead of the description, which is why the path is built first and
  // its size filled in here.
  std::vector<uint8_t> option = {0x01, 0x00, 0x00, 0x00, 0, 0};
  WriteLe16(option.data() + 4, static_cast<uint16_t>(device_path.size()));
  AppendUtf16(option, description);
  option.insert(option.end(), device_path.begin(), device_path.end());
  return option;
}

// A variable file as efivarfs shows it: 4 attribute bytes, then the data.
void WriteVariable(const std::filesystem::path& folder, const std::string& name,
                   const std::vector<uint8_t>& data) {
  std::vector<uint8_t> bytes = {0x07, 0x00, 0x00, 0x00};
  bytes.insert(bytes.end(), data.begin(), data.end());
  // efivarfs names a file after the variable, a dash and the GUID of its namespace. This GUID is
  // UEFI's own for global variables, where BootOrder and the Boot entries belong.
  std::ofstream(folder / (name + "-8be4df61-93ca-11d2-aa0d-00e098032b8c"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

TEST(EfiLoadOption, DecodesEfibootmgrsFormatAndRefusesEveryCutShortCopy) {
  const std::vector<uint8_t> bytes =
      LoadOption("debian", "12345678-9abc-def0-1234-56789abcdef0", "\\EFI\\debian\\shimx64.efi");
  const std::optional<EfiLoadOption> option = ParseEfiLoadOption(bytes);
  ASSERT_TRUE(option.has_value());
  EXPECT_TRUE(option->active);
  EXPECT_EQ(option->description, "debian");
  ASSERT_TRUE(option->hard_drive.has_value());
  EXPECT_EQ(option->hard_drive->signature, "12345678-9abc-def0-1234-56789abcdef0");
  EXPECT_EQ(option->hard_drive->partition_number, 1u);
  // The formatted path below shows the same two numbers in hexadecimal: 2048 is 800h and 81920 is
  // 14000h.
  EXPECT_EQ(option->hard_drive->start, 2048u);
  EXPECT_EQ(option->hard_drive->size, 81920u);
  EXPECT_EQ(option->file_path, "\\EFI\\debian\\shimx64.efi");
  // The whole path as efibootmgr shows it.
  EXPECT_EQ(option->device_path,
            "HD(1,GPT,12345678-9abc-def0-1234-56789abcdef0,0x800,0x14000)/"
            "File(\\EFI\\debian\\shimx64.efi)");
  // With an empty GUID the path has the PCI node alone. Its body, 00h 1Fh, is the function and
  // then the device, while the text names the device first.
  const std::optional<EfiLoadOption> network = ParseEfiLoadOption(LoadOption("network", "", ""));
  ASSERT_TRUE(network.has_value());
  EXPECT_EQ(network->device_path, "Pci(0x1f,0x0)");
  // Tries every shorter length, from no bytes at all to one byte short. A copy cut inside the
  // header, the description or the path must be refused as a whole and not taken for a smaller
  // option.
  for (size_t length = 0; length < bytes.size(); ++length)
    EXPECT_FALSE(ParseEfiLoadOption(std::span(bytes).first(length)).has_value()) << length;
}

// libefivar is loaded only when a firmware entry's device path is formatted, libblkid when a
// probe needs it: the report's start maps neither.
TEST(EfivarLibrary, TheReportDoesNotLinkIt) {
  if (!test::HaveTool("ldd"))
    GTEST_SKIP() << "ldd is not installed";
  std::string output;
  ASSERT_EQ(test::RunCommand(std::string("ldd '") + BOOTLENS_REPORT_BINARY + "'", &output), 0)
      << output;
  // ldd lists the libraries mapped when a program starts. One that is opened only when needed does
  // not appear, so a library's name here means it was linked in.
  EXPECT_FALSE(Has(output, "libefivar")) << output;
  EXPECT_FALSE(Has(output, "libblkid")) << output;
}

// Without libefivar each entry keeps what our own parser decoded, and the firmware section
// says once why device paths are shown by their node types, naming the library and the
// loader's reason. The loader reads LD_LIBRARY_PATH when a program starts, so this test runs
// itself again as a child whose LD_LIBRARY_PATH finds a broken libefivar.so.1 first.
TEST(EfivarLibrary, MissingLibraryIsNamedAndTheEntriesStillDecoded) {
  const char* const kChildVariable = "BOOTLENS_BROKEN_EFIVAR_DIR";
  // This variable tells the two runs apart. It is unset in the first run, which plants the broken
  // library, starts this program again and returns. It is set in the child, which goes on to the
  // real checks below.
  const char* broken_dir = std::getenv(kChildVariable);
  if (broken_dir == nullptr) {
    test::TempDir dir;
    std::ofstream(dir.path() / "libefivar.so.1") << "not a library";
    // The link is resolved in this process. Passed on unresolved, /proc/self/exe would name
    // whichever program looked it up, such as the shell that runs the command.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string output;
    // Both variables are set for the child alone. The filter spells this test's own name and has
    // to change along with it, or the child runs nothing.
    const int status = test::RunCommand(
        std::string(kChildVariable) + "='" + dir.path().string() + "' LD_LIBRARY_PATH='" +
            dir.path().string() + "' '" + self +
            "' --gtest_filter=EfivarLibrary.MissingLibraryIsNamedAndTheEntriesStillDecoded",
        &output);
    EXPECT_EQ(status, 0) << output;
    // The exit status is not enough: a filter that matches no test can also end with 0. The count
    // of one shows that the child really ran this test.
    EXPECT_TRUE(Has(output, "[  PASSED  ] 1 test")) << output;
    return;
  }
  const std::string library = std::string(broken_dir) + "/libefivar.so.1";
  const std::string guid = "12345678-9abc-def0-1234-56789abcdef0";
  FirmwareEntries firmware;
  // One entry leads to a file on a disk, the other is a network entry with neither. The names are
  // put together as "Boot000" and the number, which suits numbers of one digit only.
  for (const auto& [number, description, partition_guid, path] :
       {std::tuple{1, "debian", guid, "\\EFI\\debian\\shimx64.efi"},
        std::tuple{2, "network", std::string(), ""}}) {
    FirmwareEntry entry;
    entry.number = static_cast<uint16_t>(number);
    entry.name = "Boot000" + std::to_string(number);
    entry.option = ParseEfiLoadOption(LoadOption(description, partition_guid, path));
    ASSERT_TRUE(entry.option.has_value()) << description;
    // The option itself was parsed, as the line before has checked; just its formatted path is
    // empty, with the reason kept beside it. Without the library an entry loses its display text
    // and nothing else.
    EXPECT_EQ(entry.option->device_path, "") << description;
    EXPECT_TRUE(Has(entry.option->device_path_error, "libefivar could not be loaded: " + library))
        << entry.option->device_path_error;
    firmware.entries.push_back(std::move(entry));
  }
  // Taken after the loop: a reference into the vector from inside it could be left dangling when
  // the next push_back moves the entries.
  const EfiLoadOption& disk_entry = *firmware.entries[0].option;
  ASSERT_TRUE(disk_entry.hard_drive.has_value());
  EXPECT_EQ(disk_entry.hard_drive->signature, guid);
  EXPECT_EQ(disk_entry.file_path, "\\EFI\\debian\\shimx64.efi");
  BootAnalysis analysis;
  analysis.location = "disk.img";
  analysis.firmware = firmware;
  const std::vector<std::string> lines = BootAnalysisLines(analysis);
  // 01h.01h are the type and subtype LoadOption gave the PCI node. This entry has no partition or
  // file to be described by, so its node types are all there is to show.
  EXPECT_TRUE(test::HasLine(lines, "  Boot0002 \"network\": device path 01h.01h"))
      << ::testing::PrintToString(lines);
  // Counted and not just looked for: both entries failed for the same reason, and the section must
  // give that reason once, not once for each.
  const auto said = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.starts_with(
        "  device paths shown by their node types: libefivar could not be "
        "loaded: " +
        library);
  });
  EXPECT_EQ(said, 1) << ::testing::PrintToString(lines);
  const nlohmann::json j = BootAnalysisJson(analysis);
  EXPECT_TRUE(
      Has(j["firmware_entries"]["entries"][1]["device_path_error"].get<std::string>(), library));
}

// The firmware's entries, read from a folder laid out as efivarfs is (this machine boots
// without UEFI, so no real one is there), located on a disk with GRUB in its EFI system
// partition.
TEST(FirmwareEntries, LocatedOnTheDisksWithTheirFiles) {
  if (const std::string missing = test::MissingBootTools(); !missing.empty())
    GTEST_SKIP() << missing;
  test::TempDir dir;
  // sgdisk -u gives the partition the GUID that the debian and ubuntu entries carry. That match is
  // what ties a firmware entry to this disk.
  const auto image = BootToolImage(
      dir.path(), std::string(kEspFat32) + kGrubEfiFiles +
                      "sgdisk -u 1:12345678-9abc-def0-1234-56789abcdef0 $IMG >/dev/null;");
  test::TempDir efivars;
  const std::string guid = "12345678-9abc-def0-1234-56789abcdef0";
  // Numbers of 16 bits, low byte first: 3, 1, 5. No Boot0005 is written below, so the order names
  // an entry that does not exist, while Boot0002 and Boot0004 exist without being in the order.
  WriteVariable(efivars.path(), "BootOrder", {0x03, 0x00, 0x01, 0x00, 0x05, 0x00});
  WriteVariable(efivars.path(), "Boot0003",
                LoadOption("debian", guid, "\\EFI\\debian\\grubx64.efi"));
  // The partition is on the disk but this file was never copied there, unlike grubx64.efi above.
  WriteVariable(efivars.path(), "Boot0001",
                LoadOption("ubuntu", guid, "\\EFI\\ubuntu\\shimx64.efi"));
  // This GUID differs from the one set on the image's partition, and the image is the one drive in
  // the catalogue, so no disk can be found for the entry.
  WriteVariable(efivars.path(), "Boot0002",
                LoadOption("gone", "0fc63daf-8483-4772-8e79-3d69d8477de4", "\\EFI\\x.efi"));
  WriteVariable(efivars.path(), "Boot0004", LoadOption("network", "", ""));
  // The catalogue holds the image alone, so drive 0 is that image and no drive of the machine
  // takes part.
  ScopedActiveCatalogue catalogue(DriveCatalogue::FromPaths({image.string()}));
  const std::optional<DriveBoot> boot = BootOfDrive(0, efivars.path());
  ASSERT_TRUE(boot.has_value());
  const BootAnalysis& analysis = boot->analysis;
  ASSERT_TRUE(analysis.firmware.has_value());
  EXPECT_EQ(analysis.firmware->boot_order, (std::vector<uint16_t>{3, 1, 5}));
  std::vector<std::string> names;
  for (const FirmwareEntry& entry : analysis.firmware->entries)
    names.push_back(entry.name);
  // First the entries in the order BootOrder gives, Boot0005 among them although it has no
  // variable, then the others by number.
  EXPECT_EQ(names,
            (std::vector<std::string>{"Boot0003", "Boot0001", "Boot0005", "Boot0002", "Boot0004"}));
  const std::string verdict = VerdictText(analysis);
  EXPECT_TRUE(Has(verdict,
                  "UEFI firmware: Boot0003 (debian), 1. in BootOrder, loads "
                  "\\EFI\\debian\\grubx64.efi from partition 1: present"))
      << verdict;
  EXPECT_TRUE(Has(verdict,
                  "UEFI firmware: Boot0001 (ubuntu), 2. in BootOrder, loads "
                  "\\EFI\\ubuntu\\shimx64.efi from partition 1: missing"))
      << verdict;
  // One finding for each thing set up above: the ubuntu entry's missing file, the absent Boot0005,
  // and the entry whose partition is on no disk. The network entry names no disk and brings none.
  EXPECT_EQ(FindingCodes(analysis),
            (std::vector<std::string>{"firmware-entry-file-missing", "firmware-entry-missing",
                                      "firmware-entry-no-disk"}));
  // Entries that lead nowhere do not lower the level, as the disk's own loader is whole.
  EXPECT_EQ(analysis.level, BootVerdictLevel::kBoots);
}

// An image read in the other sector size: its GPT header is where that size's sector 1 is,
// and the finding names the option that reads it; read as made, nothing is said.
TEST(CapacityFindings, GptOfTheOtherSectorSizeNamesTheOption) {
  if (!test::HaveTool("fdisk"))
    GTEST_SKIP() << "fdisk is not installed";
  struct Case {
    uint32_t made_with;
    std::optional<uint32_t> read_with;
    std::string expected_option;  // empty: no finding
  };
  // The header lies in sector 1, so at byte 4096 or byte 512 depending on the size the disk was
  // made with, and a reader using the other size looks in the wrong place. The option to be named
  // is always the size it was made with. Rows with std::nullopt pass no size at all.
  const Case cases[] = {{4096, 512, "--sector-size 4096"},
                        {4096, std::nullopt, ""},
                        {512, 4096, "--sector-size 512"},
                        {512, std::nullopt, ""}};
  for (const Case& c : cases) {
    test::TempDir dir;
    const auto image = dir.path() / "gpt.img";
    test::WriteZeroImage(image, 16 << 20);
    std::string output;
    // The letters are what one would type into fdisk: g for a new GPT, n for a partition with
    // number 1, an empty answer for the default start, +4M for its size, and w to write. The -b
    // option sets the sector size.
    ASSERT_EQ(test::RunCommand("printf 'g\\nn\\n1\\n\\n+4M\\nw\\n' | fdisk -b " +
                                   std::to_string(c.made_with) + " '" + image.string() + "'",
                               &output),
              0)
        << output;
    const DiskContext disk =
        MakeDiskContext(std::make_shared<ImageFileSource>(image.string()), c.read_with);
    const BootAnalysis analysis = AnalyseBoot(disk, BuildDiskMap(disk));
    // Only this one finding is looked at. A data disk like this may bring others, which are not
    // the matter here.
    std::string found;
    for (const Finding& finding : analysis.findings) {
      if (finding.code == "gpt-other-sector-size")
        found = finding.text;
    }
    if (c.expected_option.empty()) {
      EXPECT_EQ(found, "") << c.made_with;
    } else {
      EXPECT_TRUE(found.ends_with("read it with " + c.expected_option)) << found;
      // Unknown and not kNoBoot: a table that could not be read in this sector size does not show
      // that the disk has nothing to boot.
      EXPECT_EQ(analysis.level, BootVerdictLevel::kUnknown);
    }
  }
}

// An EFI system partition whose FAT was damaged: the \\EFI directory's cluster chain loops
// back to itself and \\EFI\\BOOT names \\EFI as its own subdirectory. The walk ends and lists
// each loader once.
TEST(EspLoaders, LoopingChainsAndDirectoriesEndWithEachLoaderOnce) {
  if (const std::string missing = test::MissingBootTools(); !missing.empty())
    GTEST_SKIP() << missing;
  test::TempDir dir;
  const auto image = BootToolImage(dir.path(), std::string(kEspFat32) + kGrubEfiFiles);
  std::string efi_clusters;
  // mshowfat prints a file's clusters in angle brackets. The first number after "<" is where the
  // \EFI directory starts, and both kinds of damage below need it.
  ASSERT_EQ(test::RunCommand("mshowfat -i '" + image.string() + "@@1M' ::/EFI", &efi_clusters), 0)
      << efi_clusters;
  const uint32_t efi_cluster =
      static_cast<uint32_t>(std::stoul(efi_clusters.substr(efi_clusters.find('<') + 1)));
  const DiskContext disk = MakeDiskContext(std::make_shared<ImageFileSource>(image.string()));
  // The layout is read while the image is still whole. The damage touches one FAT entry and one
  // directory slot, not the boot record, so the numbers stay right for the writes below.
  const FatVolumeResult volume = OpenFatVolume(disk, 2048);
  ASSERT_TRUE(volume.volume) << volume.error;
  {
    // The stream lives in its own block, so it is flushed and closed before the image is read into
    // memory for the test.
    std::fstream file(image, std::ios::binary | std::ios::in | std::ios::out);
    // The FAT entry of \\EFI's cluster pointing at itself.
    uint8_t entry[4];
    WriteLe32(entry, efi_cluster);
    // The first FAT follows the reserved sectors and has 4 bytes for each cluster. With 32
    // reserved sectors, the entry of cluster 3 lies 32 * 512 + 3 * 4 = 16396 bytes into the
    // volume.
    file.seekp(static_cast<std::streamoff>(
        volume.volume->start_byte + volume.volume->reserved_sectors * 512ull + efi_cluster * 4ull));
    file.write(reinterpret_cast<const char*>(entry), 4);
    // A directory entry in \\EFI\\BOOT named LOOP, leading back to \\EFI.
    std::string boot_clusters;
    ASSERT_EQ(
        test::RunCommand("mshowfat -i '" + image.string() + "@@1M' ::/EFI/BOOT", &boot_clusters),
        0);
    const uint64_t boot_cluster = std::stoull(boot_clusters.substr(boot_clusters.find('<') + 1));
    // A directory entry has 32 bytes: a name of 11, padded with spaces, then the attribute byte,
    // where 10h marks a directory. The bytes not given are zero.
    uint8_t loop[32] = {'L', 'O', 'O', 'P', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0x10};
    // FAT32 splits an entry's first cluster in two: the high 16 bits at 14h, the low 16 at 1Ah.
    WriteLe16(loop + 0x14, static_cast<uint16_t>(efi_cluster >> 16));
    WriteLe16(loop + 0x1A, static_cast<uint16_t>(efi_cluster));
    // In the first free slot of \\EFI\\BOOT, after ".", ".." and BOOTX64.EFI.
    const uint64_t boot_byte =
        volume.volume->start_byte + (volume.volume->first_data_sector +
                                     (boot_cluster - 2) * volume.volume->sectors_per_cluster) *
                                        512;
    uint64_t slot = 0;
    // A first name byte of 0 marks the end of the directory; first starts as 1 merely to enter the
    // loop. The count goes up once more after the zero is read, so the free slot is slot - 1. With
    // three entries in slots 0 to 2, the zero is read in slot 3 and slot ends as 4, the least the
    // check below accepts.
    for (char first = 1; first != 0; ++slot) {
      file.seekg(static_cast<std::streamoff>(boot_byte + slot * 32));
      file.read(&first, 1);
    }
    ASSERT_GE(slot, 4u);
    file.seekp(static_cast<std::streamoff>(boot_byte + (slot - 1) * 32));
    file.write(reinterpret_cast<const char*>(loop), 32);
  }
  // Read from memory, so that the reads can be counted: a chain followed round its loop
  // would read 2 MiB of clusters and their FAT entries before its bound stops it.
  auto drive = std::make_shared<ScriptedDriveSource>(test::ReadFileBytes(image), "esp.img");
  const DiskContext scripted = test::ContextOf(drive);
  const DiskMap map = BuildDiskMap(scripted);
  // Counted from here, so that the reads of building the map are left out.
  const size_t reads_before = drive->ReadCount();
  const std::vector<EspReport> esps = ReadEfiSystemPartitions(scripted, map);
  EXPECT_LT(drive->ReadCount() - reads_before, 100u);
  ASSERT_EQ(esps.size(), 1u);
  std::vector<std::string> paths;
  for (const EspLoader& loader : esps[0].loaders)
    paths.push_back(loader.path);
  // Were LOOP followed without noticing that it leads back to \EFI, the same loaders would come
  // again as \EFI\BOOT\LOOP\BOOT\BOOTX64.EFI and deeper.
  EXPECT_EQ(paths,
            (std::vector<std::string>{"\\EFI\\BOOT\\BOOTX64.EFI", "\\EFI\\debian\\grubx64.efi"}));
  EXPECT_TRUE(esps[0].loaders[0].fallback);
  EXPECT_TRUE(esps[0].loaders[1].pe_image);
}

// GRUB installed by its own installer: grub-bios-setup writes boot.img and the core image
// onto a loop device of an MBR disk and of a GPT disk with a BIOS boot partition, patching
// the core image's sector into boot.img and its block list into diskboot. It wants its files
// on a mounted file system whose device it can name, so they go on an ext4 loop mount.
TEST(BootChain, GrubBiosSetupOnLoopDevices) {
  if (const std::string missing = test::MissingBootTools(); !missing.empty())
    GTEST_SKIP() << missing;
  if (!std::filesystem::exists("/usr/lib/grub/i386-pc/grub-bios-setup"))
    GTEST_SKIP() << "grub-bios-setup needs grub-pc-bin";
  if (const std::string why = test::LoopDevicesUnavailable(); !why.empty())
    GTEST_SKIP() << why;
  // The defaults stand for an undamaged disk: no damage step, a level of kBoots and no findings.
  // The first two rows therefore give just a table and a verdict.
  struct Case {
    std::string table;
    std::string verdict;
    std::string damage = {};  // run after grub-bios-setup
    BootVerdictLevel level = BootVerdictLevel::kBoots;
    std::vector<std::string> findings = {};
  };
  const std::string mbr = "printf 'label: dos\\n2048,,83\\n' | sfdisk -q --no-tell-kernel $IMG";
  const std::string gpt = "sgdisk -n 1:2048:+1M -t 1:ef02 -n 2:0:0 -t 2:8300 $IMG >/dev/null";
  // Sector 32767 is the last one of the 16 MiB image, 16 MiB / 512 - 1, where the backup GPT
  // header lies. The MBR row clears the 64 bytes of the table from 446 on and leaves the boot code
  // before it alone.
  const Case cases[] = {
      {mbr, "BIOS: GRUB 2 boot.img in sector 0, core image at sector 1 present"},
      {gpt, "BIOS: GRUB 2 boot.img in sector 0, core image at sector 2048 present"},
      // The core image still loads; the table it finds /boot/grub through is gone.
      {gpt,
       "and both GPT headers are gone",
       "dd if=/dev/zero of=$IMG bs=512 count=1 seek=1 conv=notrunc status=none;"
       "dd if=/dev/zero of=$IMG bs=512 count=1 seek=32767 conv=notrunc status=none;",
       BootVerdictLevel::kBroken,
       {"grub-table-gone"}},
      {mbr,
       "and the MBR's four partition entries are empty",
       "dd if=/dev/zero of=$IMG bs=1 count=64 seek=446 conv=notrunc status=none;",
       BootVerdictLevel::kBroken,
       {"grub-table-gone"}},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    // The device map gives the two loop devices the names hd0 and hd1 for grub-bios-setup. The
    // trap unmounts and detaches when a step before the regular teardown ends the shell early, so
    // that no loop device stays behind; once the teardown is done it is cleared, or it would run a
    // second time on exit. The two files are copied to the mount first, because -d mnt is where
    // the installer looks for them.
    const std::string script =
        "truncate -s 16M $IMG; " + c.table +
        "; truncate -s 8M files.img; mke2fs -q -t ext4 files.img; mkdir mnt;"
        "FILES=$(losetup -f --show files.img); DISK=$(losetup -f --show $IMG);"
        "trap 'umount mnt 2>/dev/null; losetup -d $FILES $DISK' EXIT;"
        "mount $FILES mnt; cp $GRUB/boot.img $CORE mnt/;"
        "printf '(hd0) %s\\n(hd1) %s\\n' $DISK $FILES > device.map;"
        "$GRUB/grub-bios-setup -d mnt -m device.map $DISK;"
        // Detached before the damage, so that no write through the loop device comes after.
        "umount mnt; losetup -d $FILES $DISK; trap - EXIT;";
    // The damage goes at the end of the script, after the installer has finished, and is empty for
    // the whole disks.
    const BootAnalysis analysis = AnalyseImage(BootToolImage(dir.path(), script + c.damage));
    const std::string verdict = VerdictText(analysis);
    EXPECT_EQ(analysis.level, c.level) << verdict;
    EXPECT_TRUE(Has(verdict, c.verdict)) << verdict;
    EXPECT_EQ(FindingCodes(analysis), c.findings) << verdict;
  }
}

}  // namespace
}  // namespace bootlens
