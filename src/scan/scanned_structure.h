// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace bootlens {

// The on-disk structures the search recognises.
enum class StructureKind : uint8_t {
  kFatBootSector,
  kNtfsBootSector,
  kExfatBootRegion,
  kExtSuperblock,
  kSwapHeader,
  kXfsSuperblock,
  kBtrfsSuperblock,
  kLuksHeader,
  kLvmLabel,
  kExtendedBootRecord,
  kMbrLikeSector,
  kGptHeader,
};

// "FAT boot sector", "ext superblock", "GPT header", ...
std::string StructureKindText(StructureKind kind);

// Whether the structure belongs to a volume (a file system, swap, LUKS, LVM) rather than to
// a partition table.
bool IsVolumeStructure(StructureKind kind);

// One partition entry as an MBR-like sector or an extended boot record holds it.
struct TableSlot {
  uint8_t type = 0;
  uint32_t start = 0;
  uint32_t size = 0;
  bool active = false;  // the boot flag (80h)
};

// One structure as the search met it, decoded only as far as placing it needs: kept small,
// since a disk may hold tens of thousands. Names and labels are read again for the few that
// become finds. Sectors are the disk's logical sectors.
struct ScannedStructure {
  StructureKind kind = StructureKind::kMbrLikeSector;
  uint64_t at = 0;                // the sector that holds it
  uint16_t offset_in_sector = 0;  // where in that sector it begins
  uint64_t start = 0;    // the volume's first sector, as this copy places it when it is the first
  uint64_t sectors = 0;  // the volume's size from its own fields; 0 when it keeps none
  // FAT32, NTFS and exFAT keep an identical copy this many sectors after their start: a copy
  // at `at` may as well be the backup of a volume at `at - copy_distance`.
  uint64_t copy_distance = 0;
  uint32_t group = 0;            // ext: the block group of this superblock copy
  uint8_t variant = 0;           // FAT 12/16/32, ext 2/3/4, LUKS 1/2, GPT: 1 when at its own LBA
  std::array<uint8_t, 16> id{};  // UUID or serial: the copies of one volume share it
  uint32_t fingerprint = 0;      // CRC-32 of the copy: identical copies share it
  std::array<TableSlot, 4> slots{};  // EBR and MBR-like sectors
};

}  // namespace bootlens
