// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>

namespace bootlens {

// What kind of code a boot sector holds, as far as where it leads goes: each family is
// followed its own way.
enum class BootFamily {
  kNone,         // the code area is all zero: nothing runs
  kStub,         // a formatting tool's message that the disk is not bootable
  kGrub2,        // GRUB 2's boot.img: loads the core image from the sector it names
  kGrubLegacy,   // GRUB Legacy's stage1
  kSyslinuxMbr,  // SYSLINUX's MBRs: load the active (or the named) partition's boot record
  kSyslinux,     // SYSLINUX's boot record: loads ldlinux.sys from the sector it names
  kMbrPackage,   // the mbr package's install-mbr: boots the active or a chosen partition
  kWindowsMbr,   // Windows and MS-DOS MBRs: load the active partition's boot record
  kWindowsBoot,  // Windows boot records: load NTLDR or BOOTMGR from their file system
  kDosBoot,      // MS-DOS and FreeDOS boot records: load the DOS kernel file
  kFileSystem,   // a file system's own structure (XFS's superblock, a LUKS header): no code
  kUnknown,      // code that no fingerprint knows
};

// "none", "stub", "grub2", "grub-legacy", "syslinux-mbr", "syslinux", "mbr-package",
// "windows-mbr", "windows", "dos", "filesystem", "unknown": stable words for scripts.
std::string BootFamilyText(BootFamily family);

// Which of SYSLINUX's MBRs: each finds the partition to load in its own way.
enum class SyslinuxMbrKind { kNone, kActive, kGpt, kAlternate };

// The code of one boot sector, identified from its code bytes only (the BPB, the disk
// signature and the partition table are left out).
struct BootCode {
  BootFamily family = BootFamily::kUnknown;
  std::string name;          // "GRUB 2 boot.img", "SYSLINUX MBR (gptmbr)", ...
  std::string version;       // where the bytes tell: "0.97" of GRUB Legacy, "7 or later" ...
  std::string sha256;        // of the code area, so that unknown code can be searched for
  uint32_t code_offset = 0;  // where the code area starts in the sector
  uint32_t code_bytes = 0;   // how long it is
  SyslinuxMbrKind syslinux_mbr = SyslinuxMbrKind::kNone;

  // Whether code that does something runs here (not zero, not a stub, not a file system's
  // own structure).
  bool Runs() const {
    return family != BootFamily::kNone && family != BootFamily::kStub &&
           family != BootFamily::kFileSystem;
  }
  // Whether the code loads the boot record of the partition marked active.
  bool LoadsActivePartition() const;
};

}  // namespace bootlens
