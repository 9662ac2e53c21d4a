// SPDX-License-Identifier: Apache-2.0
#include "boot/identify_boot_code.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "boot/byte_match.h"
#include "boot/sha256.h"
#include "diskio/little_endian.h"

namespace bootlens {
namespace {

using namespace std::string_view_literals;

enum Where : uint8_t { kInMbr = 1, kInBootRecord = 2, kAnywhere = 3 };

// One kind of boot code: bytes it holds at a fixed place in the sector (its first
// instructions, or a magic number) and texts it holds anywhere in its code area (its
// messages). Taken from the loaders' own files and the sectors the tools write.
struct Fingerprint {
  Where where;
  BootFamily family;
  std::string_view name;
  uint32_t fixed_offset;
  std::string_view fixed_bytes;  // empty: no fixed bytes
  std::array<std::string_view, 3> texts;
  SyslinuxMbrKind syslinux_mbr = SyslinuxMbrKind::kNone;
};

// The first instructions SYSLINUX's three MBRs share: relocate to 0600h and jump there.
constexpr auto kSyslinuxMbrStart =
    "\x33\xC0\xFA\x8E\xD8\x8E\xD0\xBC\x00\x7C\x89\xE6\x06\x57\x8E\xC0\xFB\xFC\xBF\x00\x06\xB9\x00"
    "\x01\xF3\xA5\xEA\x1F\x06\x00\x00\x52"sv;
// GRUB's messages, shared by GRUB 2's boot.img and GRUB Legacy's stage1.
constexpr auto kGrubMessages = "GRUB \0Geom\0Hard Disk\0Read\0 Error"sv;

// Order matters: the first match wins, so specific fingerprints come before general ones.
constexpr Fingerprint kFingerprints[] = {
    {kAnywhere, BootFamily::kGrub2, "GRUB 2 boot.img", 0, "\xEB\x63\x90"sv, {kGrubMessages}},
    {kAnywhere,
     BootFamily::kGrubLegacy,
     "GRUB Legacy stage1",
     0,
     "\xEB\x48\x90"sv,
     {kGrubMessages}},
    // SYSLINUX's boot record ends with ldlinux's magic number; on FAT16 it keeps mkfs.fat's
    // first instructions and jumps over them, so it is tested before the stubs.
    {kInBootRecord,
     BootFamily::kSyslinux,
     "SYSLINUX boot record (ldlinux)",
     0x1F8,
     "\xFE\x02\xB2\x3E"sv,
     {"Boot error"sv}},
    {kInMbr,
     BootFamily::kSyslinuxMbr,
     "SYSLINUX MBR (mbr)",
     0,
     kSyslinuxMbrStart,
     {"Missing operating system."sv, "Multiple active partitions."sv,
      "Operating system load error."sv},
     SyslinuxMbrKind::kActive},
    {kInMbr,
     BootFamily::kSyslinuxMbr,
     "SYSLINUX GPT MBR (gptmbr)",
     0,
     kSyslinuxMbrStart,
     {"Missing OS"sv, "Multiple active partitions"sv, "Disk error"sv},
     SyslinuxMbrKind::kGpt},
    {kInMbr,
     BootFamily::kSyslinuxMbr,
     "SYSLINUX alternate MBR (altmbr)",
     0,
     kSyslinuxMbrStart,
     {"Missing operating system."sv, "Operating system load error."sv},
     SyslinuxMbrKind::kAlternate},
    {kInMbr,
     BootFamily::kMbrPackage,
     "install-mbr MBR (mbr package)",
     0,
     "\xFC\x31\xC0\x8E\xD0\x31\xE4\x8E\xD8\x8E\xC0\xBE\x00\x7C\xBF\x00\x06\xB9\x00\x01\xF3\xA5"sv,
     {"MBR "sv}},
    // Windows Vista and later check for a TPM (the TCPA interface) before loading.
    {kInMbr,
     BootFamily::kWindowsMbr,
     "Windows NT 6+ MBR",
     0,
     {},
     {"Invalid partition table"sv, "Error loading operating system"sv, "TCPA"sv}},
    {kInMbr,
     BootFamily::kWindowsMbr,
     "Windows NT 5 MBR (2000, XP)",
     0,
     "\x33\xC0\x8E\xD0\xBC\x00\x7C\xFB\x50\x07\x50\x1F\xFC\xBE\x1B\x7C\xBF\x1B\x06\x50\x57"sv,
     {"Invalid partition table"sv, "Error loading operating system"sv}},
    {kInMbr,
     BootFamily::kWindowsMbr,
     "MS-DOS MBR (FDISK /MBR, Windows 95 to ME)",
     0,
     "\xFA\x33\xC0\x8E\xD0\xBC\x00\x7C\x8B\xF4\x50\x07\x50\x1F\xFB\xFC\xBF\x00\x06"sv,
     {"Invalid partition table"sv, "Error loading operating system"sv}},
    {kInMbr,
     BootFamily::kWindowsMbr,
     "DOS-style MBR",
     0,
     {},
     {"Invalid partition table"sv, "Missing operating system"sv}},
    {kInBootRecord,
     BootFamily::kWindowsBoot,
     "Windows NT 6+ boot record (loads BOOTMGR)",
     0,
     {},
     {"BOOTMGR"sv}},
    {kInBootRecord,
     BootFamily::kWindowsBoot,
     "Windows NT 5 boot record (loads NTLDR)",
     0,
     {},
     {"NTLDR"sv}},
    {kInBootRecord,
     BootFamily::kDosBoot,
     "FreeDOS boot record (loads KERNEL.SYS)",
     0,
     {},
     {"KERNEL  SYS"sv}},
    {kInBootRecord,
     BootFamily::kDosBoot,
     "MS-DOS boot record (loads IO.SYS)",
     0,
     {},
     {"IO      SYS"sv}},
    // mkfs.fat puts two spaces after the first sentence, mkntfs one.
    {kInBootRecord,
     BootFamily::kStub,
     "mkfs.fat's non-boot stub",
     0,
     {},
     {"This is not a bootable disk.  Please insert a bootable floppy"sv}},
    {kInBootRecord,
     BootFamily::kStub,
     "mkntfs's non-boot stub",
     0,
     {},
     {"This is not a bootable disk. Please insert a bootable floppy"sv}},
};

bool Matches(const Fingerprint& print, std::span<const uint8_t> sector,
             std::span<const uint8_t> code_area) {
  if (!print.fixed_bytes.empty() && !HoldsAt(sector, print.fixed_offset, print.fixed_bytes))
    return false;
  return std::all_of(print.texts.begin(), print.texts.end(), [&](std::string_view text) {
    return text.empty() || Contains(code_area, text);
  });
}

// Where a boot record's code starts: after the BPB its file system puts there.
uint32_t BootRecordCodeOffset(std::span<const uint8_t> sector) {
  if (HoldsAt(sector, 3, "NTFS    "))
    return 0x54;
  if (HoldsAt(sector, 3, "EXFAT   "))
    return 0x78;
  const uint16_t bytes_per_sector = ReadLe16(sector.data() + 0x0B);
  const bool jumps = sector[0] == 0xEB || sector[0] == 0xE9;
  const bool sane_size = bytes_per_sector >= 512 && bytes_per_sector <= 4096 &&
                         (bytes_per_sector & (bytes_per_sector - 1)) == 0;
  if (!jumps || !sane_size)
    return 0;
  // FAT32 keeps the 16-bit FAT size zero and its extended BPB runs to 5Ah.
  const bool fat32 = ReadLe16(sector.data() + 0x16) == 0 && ReadLe32(sector.data() + 0x24) != 0;
  return fat32 ? 0x5A : 0x3E;
}

// Version texts the bytes carry.
std::string VersionOf(const BootCode& code, std::span<const uint8_t> sector) {
  if (code.family == BootFamily::kGrubLegacy)
    return "stage1 " + std::to_string(sector[0x3E]) + "." + std::to_string(sector[0x3F]);
  if (code.family == BootFamily::kWindowsMbr && code.name == "Windows NT 6+ MBR") {
    // The offsets of the three messages, kept at the end of the code area, differ by release.
    if (HoldsAt(sector, 0x1B5, "\x62\x7A\x99"sv))
      return "Vista";
    if (HoldsAt(sector, 0x1B5, "\x63\x7B\x9A"sv))
      return "7 or later";
  }
  return {};
}

BootCode Identify(std::span<const uint8_t> sector, Where where, uint32_t code_offset,
                  uint32_t code_end) {
  BootCode code;
  code.code_offset = code_offset;
  code.code_bytes = code_end - code_offset;
  const std::span<const uint8_t> area = sector.subspan(code_offset, code.code_bytes);
  // The hash covers the jump at the start too where the BPB separates it from the code.
  std::vector<uint8_t> hashed;
  if (code_offset > 3)
    hashed.assign(sector.begin(), sector.begin() + 3);
  hashed.insert(hashed.end(), area.begin(), area.end());
  code.sha256 = Sha256Hex(hashed);

  if (std::all_of(area.begin(), area.end(), [](uint8_t b) { return b == 0; })) {
    code.family = BootFamily::kNone;
    code.name = "no boot code (all zero)";
    return code;
  }
  for (const Fingerprint& print : kFingerprints) {
    if ((print.where & where) == 0 || !Matches(print, sector, area))
      continue;
    code.family = print.family;
    code.name = print.name;
    code.syslinux_mbr = print.syslinux_mbr;
    code.version = VersionOf(code, sector);
    return code;
  }
  code.family = BootFamily::kUnknown;
  code.name = "unknown code";
  return code;
}

}  // namespace

BootCode IdentifyMbrCode(std::span<const uint8_t> sector) {
  return Identify(sector.first(512), kInMbr, 0, kMbrCodeBytes);
}

BootCode IdentifyBootRecordCode(std::span<const uint8_t> sector) {
  const std::span<const uint8_t> first = sector.first(512);
  return Identify(first, kInBootRecord, BootRecordCodeOffset(first), 510);
}

}  // namespace bootlens
