// SPDX-License-Identifier: Apache-2.0
#include "partitions/partition_type_names.h"

namespace bootlens {
namespace {

// Turns a partition type code into its short and long display names through two 256-slot string
// tables. The sparse rows below list the named codes; on the first request they are spread over
// both tables, and from then on a lookup is a plain array index. Both tables live in one object
// that is built once and never changed, so callers get references into it rather than copies. The
// two tables are filled from the same row, so a short and a long name for one code stay paired,
// though their texts may differ.
struct NamedType {
  uint8_t code;
  const char* short_name;
  const char* long_name;
};

// Every code not listed here is named "???" in both tables.
constexpr NamedType kNamedTypes[] = {
    {0x00, "Empty Partition", "Empty Partition"},
    {0x01, "FAT12", "DOS 12-Bit FAT"},
    {0x02, "XENIX root", "XENIX root file system"},
    {0x03, "XENIX /usr", "XENIX /usr file system (obsolete)"},
    {0x04, "FAT16 (small)", "DOS 16-bit FAT (up to 32M)"},
    {0x05, "Extended Partition", "DOS 3.1 Extended Partition"},
    {0x06, "FAT16", "FAT16"},
    {0x07, "NTFS or HPFS", "NTFS or OS/2 HPFS or QNX or Advanced Unix"},
    {0x08, "OS/2 or AIX boot", "OS/2 (v1.0-1.3 only) or AIX boot or Commodore DOS or DELL"},
    {0x09, "AIX data", "AIX Data Partition or Coherent filesystem"},
    {0x0A, "OS/2 Boot Manager", "OS/2 Boot Manager or OPUS or Coherent swap partition"},
    {0x0B, "FAT32", "Windows95 with 32-bit FAT"},
    {0x0C, "FAT32 (LBA)", "Windows95 with 32-bit FAT (using LBA-mode INT 13 extensions)"},
    {0x0D, "$0D = reserved", "$0D = reserved"},
    {0x0E, "FAT16 (LBA)", "FAT16 VFAT logical-block-addressable VFAT (same as 06h but using LBA)"},
    {0x0F, "Extended (LBA)", "Extended LBA partition (same as 05h but using LBA)"},
    {0x10, "reserved", "reserved / OPUS"},
    {0x11, "Hidden FAT12", "OS/2 Boot Manager hidden FAT12 partition"},
    {0x12, "Compaq or NCR, Intel, IBM", "Compaq Diagnostics partition, or NCR, Intel, IBM"},
    {0x13, "Unused", "Unused"},
    {0x14, "Hidden FAT16 (small)", "OS/2 Boot Manager hidden FAT16 partition (sub-32M )"},
    {0x15, "Unused", "???"},
    {0x16, "Hidden FAT16", "OS/2 Boot Manager hidden FAT16 partition (over-32M)"},
    {0x17, "Hidden HPFS or NTFS",
     "Hidden NTFS partition or OS/2 Boot Manager hidden HPFS partition"},
    {0x18, "AST SmartSleep Partition", "AST SmartSleep Partition"},
    {0x19, "Unused", "Unused"},
    {0x1A, "Unused", "???"},
    {0x1B, "Hidden FAT32 or NTFS", "Hidden FAT32 or NTFS"},
    {0x1C, "Hidden FAT32 (LBA)", "Hidden FAT32 (LBA)"},
    {0x1D, "Unused", "Unused"},
    {0x1E, "Hidden FAT16 (LBA)", "Hidden FAT16 (LBA)"},
    {0x1F, "Unused", "Unused"},
    {0x20, "Unused", "Unused"},
    {0x21, "FSo2 (Oxygen File System)", "FSo2 (Oxygen File System)"},
    {0x22, "Oxygen Ext. PartitionTable", "Oxygen Extended Partition Table"},
    {0x23, "Reserved", "Reserved (Microsoft, IBM)"},
    {0x24, "NEC DOS 3.x", "NEC DOS 3.x  logically sectored FAT"},
    {0x25, "Windows Mobile", "Microsoft Windows Mobile"},
    {0x26, "Reserved", "Reserved (Microsoft, IBM)"},
    {0x27, "Windows RE hidden or MirOS", "Windows RE hidden partition or MirOS (a BSD variant)"},
    {0x35, "JFS", "JFS"},
    {0x39, "Plan 9", "Plan 9"},
    {0x3C, "PartitionMagic", "PartitionMagic"},
    {0x3D, "Hidden Netware", "Hidden Netware"},
    {0x41, "PowerPC PReP", "PowerPC PReP"},
    {0x42, "Win2K dynamic extended", "Win2K dynamic extended"},
    {0x44, "GoBack", "GoBack"},
    {0x4D, "QNX4.x", "QNX4.x"},
    {0x50, "Ontrack R/O", "Ontrack R/O"},
    {0x51, "Ontrack R/W or Novell", "Ontrack R/W or Novell"},
    {0x52, "CP/M", "CP/M"},
    {0x63, "GNU HURD or UNIX SysV", "GNU HURD or UNIX SysV"},
    {0x64, "Netware 2", "Netware 2"},
    {0x65, "Netware 3/4", "Netware 3/4"},
    {0x66, "Netware SMS", "Netware SMS"},
    {0x67, "Novell", "Novell"},
    {0x68, "Novell", "Novell"},
    {0x69, "Netware 5+", "Netware 5+"},
    {0x7E, "Veritas VxVM public", "Veritas VxVM public"},
    {0x7F, "Veritas VxVM private", "Veritas VxVM private"},
    {0x80, "Minix", "Minix"},
    {0x81, "Linux or Minix", "Linux or Minix"},
    {0x82, "Linux swap or Solaris", "Linux swap or Solaris"},
    {0x83, "Linux", "Linux"},
    {0x84, "Hibernation", "Hibernation"},
    {0x85, "Linux extended", "Linux extended"},
    {0x86, "HPFS or NTFS mirrored", "HPFS or NTFS mirrored"},
    {0x87, "HPFS or NTFS mirrored", "HPFS or NTFS mirrored"},
    {0x8E, "Linux LVM", "Linux LVM"},
    {0x93, "Hidden Linux", "Hidden Linux"},
    {0x9F, "BSD/OS", "BSD/OS"},
    {0xA0, "Laptop hibernation", "Laptop hibernation"},
    {0xA1, "Laptop hibernation", "Laptop hibernation"},
    {0xA5, "BSD, NetBSD, FreeBSD", "BSD, NetBSD, FreeBSD"},
    {0xA6, "OpenBSD", "OpenBSD"},
    {0xA7, "NeXTSTEP", "NeXTSTEP"},
    {0xA8, "OS-X UFS", "OS-X UFS"},
    {0xA9, "NetBSD", "NetBSD"},
    {0xAB, "OS-X boot", "OS-X boot"},
    {0xAF, "OS-X HFS", "OS-X HFS"},
    {0xB6, "NT corrupt mirror", "NT corrupt mirror"},
    {0xB7, "BSDI", "BSDI"},
    {0xB8, "BSDI swap", "BSDI swap"},
    {0xBE, "Solaris 8 boot", "Solaris 8 boot"},
    {0xBF, "Solaris x86", "Solaris x86"},
    {0xC0, "NTFT", "NTFT"},
    {0xC1, "DR-DOS FAT12", "DR-DOS FAT12"},
    {0xC2, "Hidden Linux", "Hidden Linux"},
    {0xC3, "Hidden Linux swap", "Hidden Linux swap"},
    {0xC4, "DR-DOS FAT16 (small)", "DR-DOS FAT16 (small)"},
    {0xC5, "DR-DOS Extended", "DR-DOS Extended"},
    {0xC6, "DR-DOS FAT16", "DR-DOS FAT16"},
    {0xC7, "HPFS mirrored", "HPFS mirrored"},
    {0xCB, "DR-DOS FAT32", "DR-DOS FAT32"},
    {0xCC, "DR-DOS FAT32 (LBA)", "DR-DOS FAT32 (LBA)"},
    {0xCE, "DR-DOS FAT16 (LBA)", "DR-DOS FAT16 (LBA)"},
    {0xD0, "MDOS", "MDOS"},
    {0xD1, "MDOS FAT12", "MDOS FAT12"},
    {0xD4, "MDOS FAT16 (small)", "MDOS FAT16 (small)"},
    {0xD5, "MDOS Extended", "MDOS Extended"},
    {0xD6, "MDOS FAT16", "MDOS FAT16"},
    {0xD8, "CP/M-86", "CP/M-86"},
    {0xEB, "BeOS BFS", "BeOS BFS"},
    {0xEE, "EFI GPT protective", "EFI GPT protective"},
    {0xEF, "???", "EFI System Partition"},
    {0xF0, "Linux/PA-RISC boot", "Linux/PA-RISC boot"},
    {0xF2, "DOS 3.3+ second", "DOS 3.3+ second"},
    {0xFA, "Bochs", "Bochs"},
    {0xFB, "VmWare", "VmWare"},
    {0xFC, "VmWare swap", "VmWare swap"},
    {0xFD, "Linux RAID", "Linux RAID"},
    {0xFE, "NT hidden", "NT hidden"},
    {0xFF, "", ""},
};

// Keeps both tables in one object so that a single initialisation fills them together and neither
// can be seen without the other. The size of 256 matches the range of a uint8_t, which is why
// neither the filling loop nor a lookup by such a code needs a bounds check.
struct TypeNameTables {
  std::array<std::string, 256> short_names;
  std::array<std::string, 256> long_names;

  TypeNameTables() {
    // The fallback has to go in before the rows are copied, as filling afterwards would wipe out
    // every name.
    short_names.fill("???");
    long_names.fill("???");
    for (const auto& t : kNamedTypes) {
      short_names[t.code] = t.short_name;
      long_names[t.code] = t.long_name;
    }
  }
};

// Builds the tables on the first call instead of at program start, so code that runs during static
// initialisation elsewhere can already ask for a name.
const TypeNameTables& Tables() {
  // A function-local static is initialised exactly once even when several threads make the first
  // call together, and being const it can then be read from all of them without a lock.
  static const TypeNameTables tables;
  return tables;
}

}  // namespace

// The reference points into the static object, so it stays valid until static destruction at
// program exit and callers needn't keep a copy.
const std::array<std::string, 256>& PartitionTypeShortNames() {
  return Tables().short_names;
}

const std::array<std::string, 256>& PartitionTypeLongNames() {
  return Tables().long_names;
}

}  // namespace bootlens
