// SPDX-License-Identifier: Apache-2.0
#include "boot/file_system_start.h"

#include <string_view>

#include "boot/byte_match.h"

namespace bootlens {
namespace {

using namespace std::string_view_literals;

// File systems whose own structure starts at their first byte, and the magic number there.
struct StructureAtStart {
  std::string_view blkid_type;
  std::string_view name;
  std::string_view magic;
};

constexpr StructureAtStart kStructuresAtStart[] = {
    {"xfs", "XFS superblock", "XFSB"sv},
    {"crypto_LUKS", "LUKS header", "LUKS\xBA\xBE"sv},
    {"squashfs", "squashfs superblock", "hsqs"sv},
    {"cramfs", "cramfs superblock", "\x45\x3D\xCD\x28"sv},
    {"romfs", "romfs superblock", "-rom1fs-"sv},
};

// File systems that leave their first sector to a boot loader, by their usual names.
struct BootArea {
  std::string_view blkid_type;
  std::string_view name;
};

constexpr BootArea kBootAreas[] = {
    {"btrfs", "Btrfs"},      {"ext2", "ext2"},       {"ext3", "ext3"},
    {"ext4", "ext4"},        {"jfs", "JFS"},         {"reiserfs", "ReiserFS"},
    {"f2fs", "F2FS"},        {"hfsplus", "HFS+"},    {"nilfs2", "NILFS2"},
    {"erofs", "EROFS"},      {"swap", "Linux swap"}, {"LVM2_member", "LVM physical volume"},
    {"zfs_member", "ZFS"},   {"bcache", "bcache"},   {"bcachefs", "bcachefs"},
    {"iso9660", "ISO 9660"}, {"udf", "UDF"},         {"linux_raid_member", "Linux RAID member"},
};

}  // namespace

void NameFileSystemStart(const std::string& blkid_type, std::span<const uint8_t> sector,
                         BootCode& code) {
  if (blkid_type.empty())
    return;
  if (code.family == BootFamily::kUnknown) {
    for (const StructureAtStart& known : kStructuresAtStart) {
      // The magic number must be there too: libblkid names the partition, not the sector.
      if (blkid_type == known.blkid_type && HoldsAt(sector, 0, known.magic)) {
        code.family = BootFamily::kFileSystem;
        code.name = known.name;
        return;
      }
    }
  }
  if (code.family == BootFamily::kNone) {
    for (const BootArea& area : kBootAreas) {
      if (blkid_type == area.blkid_type) {
        code.name = std::string(area.name) + ": no boot code in its boot area (all zero)";
        return;
      }
    }
  }
}

}  // namespace bootlens
