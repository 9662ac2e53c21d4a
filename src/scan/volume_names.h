// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "scan/scanned_structure.h"

namespace bootlens {

// The names a volume gives itself, read from one of its structures, in libblkid's terms.
struct VolumeNames {
  std::string type;  // "vfat", "ntfs", "exfat", "ext4", "swap", "xfs", "btrfs", ...
  std::string version;
  std::string label;
  std::string uuid;  // UUID, or the serial of FAT, NTFS and exFAT as libblkid writes it
};

// `bytes` are the structure's own bytes from where it begins (at least 4 KiB when the disk
// has them; shorter spans give what they hold).
VolumeNames NameVolume(const ScannedStructure& structure, std::span<const uint8_t> bytes);

// The volume's type alone, from the structure's record: what the search calls it before
// anything is read again ("ext4", "vfat", "LVM2_member", ...).
std::string VolumeTypeOf(const ScannedStructure& structure);

}  // namespace bootlens
