// SPDX-License-Identifier: Apache-2.0
#include "scan/scanned_structure.h"

namespace bootlens {

// Names each structure kind for people and separates kinds that belong to volumes from those that
// belong to partition tables. Both functions depend on the kind alone and keep no state.
std::string StructureKindText(StructureKind kind) {
  switch (kind) {
    case StructureKind::kFatBootSector:
      return "FAT boot sector";
    case StructureKind::kNtfsBootSector:
      return "NTFS boot sector";
    case StructureKind::kExfatBootRegion:
      return "exFAT boot region";
    case StructureKind::kExtSuperblock:
      return "ext superblock";
    case StructureKind::kSwapHeader:
      return "swap header";
    case StructureKind::kXfsSuperblock:
      return "XFS superblock";
    case StructureKind::kBtrfsSuperblock:
      return "Btrfs superblock";
    case StructureKind::kLuksHeader:
      return "LUKS header";
    case StructureKind::kLvmLabel:
      return "LVM2 label";
    case StructureKind::kExtendedBootRecord:
      return "extended boot record";
    case StructureKind::kMbrLikeSector:
      return "MBR-like sector";
    case StructureKind::kGptHeader:
      return "GPT header";
  }
  // Reached only by a value outside the listed enumerators, as each of those returns above.
  return "structure";
}

bool IsVolumeStructure(StructureKind kind) {
  // Decided by exclusion: a kind added to the enum counts as a volume unless it is also named
  // here.
  return kind != StructureKind::kExtendedBootRecord && kind != StructureKind::kMbrLikeSector &&
         kind != StructureKind::kGptHeader;
}

}  // namespace bootlens
