// SPDX-License-Identifier: Apache-2.0
#include "boot/boot_chain.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "boot/boot_sector_read.h"
#include "boot/byte_match.h"
#include "boot/fat_volume.h"
#include "diskio/little_endian.h"
#include "partitions/partition_entry.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

using namespace std::string_view_literals;

// Where boot.img keeps the sector of GRUB 2's core image, and GRUB Legacy's stage1 its stage 2.
constexpr size_t kGrub2CoreSectorOffset = 0x5C;
constexpr size_t kGrubLegacyStage2Offset = 0x44;
// Where altmbr keeps the number of the partition it boots.
constexpr size_t kAltmbrPartitionOffset = 0x1B7;
// ldlinux.sys's magic number, in its first sector and at the end of SYSLINUX's boot record.
constexpr auto kLdlinuxMagic = "\xFE\x02\xB2\x3E"sv;

const MapPartition* PartitionHolding(const DiskMap& map, uint64_t lba) {
  for (const MapPartition& partition : map.partitions) {
    if (partition.scheme != PartitionScheme::kExtended && partition.size > 0 &&
        lba >= partition.start && lba <= partition.End())
      return &partition;
  }
  return nullptr;
}

const MapPartition* PartitionNumbered(const DiskMap& map, uint32_t number) {
  for (const MapPartition& partition : map.partitions) {
    if (partition.number == number)
      return &partition;
  }
  return nullptr;
}

const BootLocation* LocationAt(const std::vector<BootLocation>& locations, uint64_t sector) {
  for (const BootLocation& location : locations) {
    if (location.partition && location.sector == sector)
      return &location;
  }
  return nullptr;
}

// GRUB 2's diskboot.img, the first sector of every core image: it saves the boot drive,
// prints "loading" and reads the block list at its end.
bool IsGrubDiskboot(std::span<const uint8_t> sector) {
  return HoldsAt(sector, 0, "\x52\x56\xBE"sv) && Contains(sector.first(512), "loading"sv);
}

BootLink UnreadLink(const BootSectorRead& read, uint64_t lba, const std::string& what) {
  BootLink link;
  link.sector = lba;
  link.read_error = read.error_number;
  link.text = what + " at sector " + Dec(lba) + " could not be read: " + read.error_text;
  return link;
}

BootLink FollowGrub2(const DiskContext& disk, const DiskMap& map, std::span<const uint8_t> code) {
  const uint64_t lba = ReadLe64(code.data() + kGrub2CoreSectorOffset);
  BootLink link;
  link.sector = lba;
  if (lba == 0 || (map.size_error == 0 && lba >= map.sector_count)) {
    link.text = "core image sector " + Dec(lba) + " is " +
                (lba == 0 ? std::string("sector 0 itself") : "past the end of the disk");
    return link;
  }
  const BootSectorRead read = ReadBootSector(disk, lba);
  if (!read.Ok())
    return UnreadLink(read, lba, "core image");
  link.holds = IsGrubDiskboot(read.bytes);
  if (!link.holds) {
    link.text = "core image at sector " + Dec(lba) + ": holds no GRUB code";
    return link;
  }
  // diskboot's first block list entry, at its end: where the rest of the core image lies.
  const uint64_t rest = ReadLe64(read.bytes.data() + 0x1F4);
  const uint16_t count = ReadLe16(read.bytes.data() + 0x1FC);
  link.text = "core image at sector " + Dec(lba) + " present (GRUB 2 diskboot; " + Dec(count) +
              " more sectors from sector " + Dec(rest) + ")";
  if (const MapPartition* holder = PartitionHolding(map, lba); holder != nullptr) {
    link.partition = holder->number;
    link.in_bios_boot_partition = holder->type == kBiosBootType;
    link.text += link.in_bios_boot_partition
                     ? ", in BIOS boot partition " + Dec(holder->number)
                     : ", inside partition " + Dec(holder->number) + " (" + holder->type_name + ")";
  }
  return link;
}

// Why the partition table GRUB's core reads is gone, and where it should be; nullopt when it
// is there: a protective MBR with no GPT header at sector 1, or an MBR whose four entries are
// empty.
struct TableGone {
  std::string why;
  uint64_t sector = 0;
};

std::optional<TableGone> PartitionTableGone(const DiskMap& map) {
  const bool protective =
      std::any_of(map.mbr_slots.begin(), map.mbr_slots.end(),
                  [](const MbrSlot& slot) { return slot.type == kProtectiveMbrType; });
  // GRUB's part_gpt reads the header at sector 1 only, and checks its signature, not its CRC.
  if (protective && !map.gpt)
    return TableGone{"both GPT headers are gone", 1};
  if (protective && !map.gpt->primary.header)
    return TableGone{"the GPT header at sector 1 is gone (GRUB does not read the backup header)",
                     1};
  const bool entries = std::any_of(map.mbr_slots.begin(), map.mbr_slots.end(),
                                   [](const MbrSlot& slot) { return slot.type != 0; });
  if (map.table_kind == TableKind::kMbr && !entries)
    return TableGone{"the MBR's four partition entries are empty", 0};
  return std::nullopt;
}

// GRUB's core image, once loaded, finds /boot/grub on a partition through the partition
// modules it holds (part_msdos, part_gpt): without a table it has no partition to look in and
// stops at its rescue prompt. nullopt when the table is there.
std::optional<BootLink> FollowGrubCore(const DiskMap& map) {
  const std::optional<TableGone> gone = PartitionTableGone(map);
  if (!gone)
    return std::nullopt;
  BootLink link;
  link.kind = BootLinkKind::kTableGone;
  link.sector = gone->sector;
  link.text =
      "GRUB stops at its rescue prompt: its core image finds /boot/grub through the "
      "partition table, and " +
      gone->why;
  return link;
}

BootLink FollowGrubLegacy(const DiskContext& disk, std::span<const uint8_t> code) {
  const uint64_t lba = ReadLe32(code.data() + kGrubLegacyStage2Offset);
  const BootSectorRead read = ReadBootSector(disk, lba);
  if (!read.Ok())
    return UnreadLink(read, lba, "stage 2");
  BootLink link;
  link.sector = lba;
  link.holds = std::any_of(read.bytes.begin(), read.bytes.end(), [](uint8_t b) { return b; });
  link.text = "stage 2 at sector " + Dec(lba) + (link.holds ? " holds data" : " is empty");
  return link;
}

// SYSLINUX's boot record loads the first sector of ldlinux.sys from a 64-bit sector number,
// relative to its partition, that the installer writes into two immediate moves
// (mov eax, low; mov edx, high).
std::optional<uint64_t> LdlinuxSector(std::span<const uint8_t> code) {
  for (size_t i = 0x3E; i + 12 <= 0x1F8; ++i) {
    if (code[i] == 0x66 && code[i + 1] == 0xB8 && code[i + 6] == 0x66 && code[i + 7] == 0xBA)
      return static_cast<uint64_t>(ReadLe32(&code[i + 2])) |
             static_cast<uint64_t>(ReadLe32(&code[i + 8])) << 32;
  }
  return std::nullopt;
}

// "6.04" from the banner ldlinux.sys starts with: "\r\nSYSLINUX 6.04 \0", before its magic.
std::string LdlinuxVersion(std::span<const uint8_t> sector) {
  constexpr size_t kBannerStart = 2;
  constexpr auto kBanner = "SYSLINUX "sv;
  std::string version;
  if (!HoldsAt(sector, kBannerStart, kBanner))
    return version;
  for (size_t i = kBannerStart + kBanner.size(); i < 0x18 && sector[i] > ' ' && sector[i] < 0x7F;
       ++i)
    version.push_back(static_cast<char>(sector[i]));
  return version;
}

// Whether sector `lba` lies in a free cluster of the FAT volume at `volume_start`: the bytes of
// a file deleted there stay until another file takes the cluster. False where it cannot tell.
bool FreeInItsFat(const DiskContext& disk, uint64_t volume_start, uint64_t lba) {
  const FatVolumeResult opened = OpenFatVolume(disk, volume_start);
  const std::optional<uint64_t> byte = disk.ByteOffset(lba);
  if (!opened.volume || !byte)
    return false;
  const std::optional<uint32_t> cluster = ClusterHolding(*opened.volume, *byte);
  if (!cluster)
    return false;
  const std::optional<uint32_t> entry = ReadFatEntry(disk, *opened.volume, *cluster);
  return entry == 0u;
}

BootLink FollowSyslinux(const DiskContext& disk, BootLocation& location,
                        std::span<const uint8_t> code) {
  BootLink link;
  const std::optional<uint64_t> relative = LdlinuxSector(code);
  if (!relative) {
    link.text = "names no sector of ldlinux.sys";
    return link;
  }
  const uint64_t lba = location.sector + *relative;
  link.sector = lba;
  const BootSectorRead read = ReadBootSector(disk, lba);
  if (!read.Ok())
    return UnreadLink(read, lba, "ldlinux.sys");
  link.holds = HoldsAt(read.bytes, 0x18, kLdlinuxMagic);
  if (!link.holds) {
    link.text = "ldlinux.sys at sector " + Dec(lba) + ": not there (reinstall SYSLINUX)";
    return link;
  }
  location.code.version = LdlinuxVersion(read.bytes);
  link.text = "ldlinux.sys at sector " + Dec(lba) + " present" +
              (location.code.version.empty() ? "" : " (SYSLINUX " + location.code.version + ")");
  link.deleted = FreeInItsFat(disk, location.sector, lba);
  if (link.deleted)
    link.text += ", but deleted from its file system: its clusters are free for the next file";
  return link;
}

// The link to the partition an MBR loads, and whether its boot record holds code.
BootLink LoadPartition(const std::vector<BootLocation>& locations, uint32_t number, uint64_t start,
                       const std::string& why) {
  BootLink link;
  link.kind = BootLinkKind::kPartition;
  link.partition = number;
  link.sector = start;
  const BootLocation* target = LocationAt(locations, start);
  const std::string head =
      "loads " + why + " partition " + Dec(number) + " (sector " + Dec(start) + ")";
  if (target == nullptr) {
    link.text = head + ": its boot record was not read";
  } else if (target->read_error != 0) {
    link.read_error = target->read_error;
    link.text = head + ": " + target->read_error_text;
  } else {
    link.holds = target->code.Runs();
    link.text = head + ": " + target->code.name;
  }
  return link;
}

BootLink FollowActive(const DiskMap& map, const std::vector<BootLocation>& locations) {
  const std::vector<uint32_t> active = ActiveSlots(map);
  BootLink link;
  if (active.empty()) {
    link.kind = BootLinkKind::kNoActive;
    link.text = "loads the active partition, but none is active";
    return link;
  }
  if (active.size() > 1) {
    link.kind = BootLinkKind::kSeveralActive;
    std::string list;
    for (uint32_t slot : active)
      list += (list.empty() ? "" : ", ") + Dec(slot);
    link.text = "loads the active partition, but " + Dec(static_cast<uint64_t>(active.size())) +
                " are active (entries " + list + ")";
    return link;
  }
  const MbrSlot& slot = map.mbr_slots[active.front() - 1];
  return LoadPartition(locations, active.front(), slot.start, "the active");
}

BootLink FollowLegacyBootable(const DiskMap& map, const std::vector<BootLocation>& locations) {
  std::vector<const MapPartition*> bootable;
  for (const MapPartition& partition : map.partitions) {
    if (std::find(partition.flags.begin(), partition.flags.end(), "legacy BIOS bootable") !=
        partition.flags.end())
      bootable.push_back(&partition);
  }
  BootLink link;
  if (bootable.empty()) {
    link.kind = BootLinkKind::kNoActive;
    link.text = "loads the GPT partition marked legacy BIOS bootable, but none is";
    return link;
  }
  if (bootable.size() > 1) {
    link.kind = BootLinkKind::kSeveralActive;
    link.text = "loads the GPT partition marked legacy BIOS bootable, but " +
                Dec(static_cast<uint64_t>(bootable.size())) + " are";
    return link;
  }
  return LoadPartition(locations, bootable.front()->number, bootable.front()->start,
                       "the legacy BIOS bootable");
}

BootLink FollowAlternate(const DiskMap& map, const std::vector<BootLocation>& locations,
                         std::span<const uint8_t> code) {
  const uint8_t number = code[kAltmbrPartitionOffset];
  const MapPartition* partition = PartitionNumbered(map, number);
  if (partition == nullptr) {
    BootLink link;
    link.kind = BootLinkKind::kNoSuchPartition;
    link.text = "loads partition " + Dec(number) + ", which the disk does not have";
    return link;
  }
  return LoadPartition(locations, number, partition->start, "its set");
}

}  // namespace

std::vector<uint32_t> ActiveSlots(const DiskMap& map) {
  std::vector<uint32_t> active;
  for (size_t i = 0; i < map.mbr_slots.size(); ++i) {
    if (map.mbr_slots[i].type != 0 && map.mbr_slots[i].boot_flag == 0x80)
      active.push_back(static_cast<uint32_t>(i + 1));
  }
  return active;
}

void FollowBootChains(const DiskContext& disk, const DiskMap& map,
                      std::vector<BootLocation>& locations) {
  for (BootLocation& location : locations) {
    if (location.read_error != 0 || !location.code.Runs())
      continue;
    // The location's own sector, read again only for the fields the code keeps.
    const BootSectorRead read = ReadBootSector(disk, location.sector);
    if (!read.Ok())
      continue;
    const std::span<const uint8_t> code(read.bytes);
    switch (location.code.family) {
      case BootFamily::kGrub2:
        location.chain.push_back(FollowGrub2(disk, map, code));
        if (location.chain.back().holds)
          if (std::optional<BootLink> next = FollowGrubCore(map))
            location.chain.push_back(std::move(*next));
        break;
      case BootFamily::kGrubLegacy:
        location.chain.push_back(FollowGrubLegacy(disk, code));
        break;
      case BootFamily::kSyslinux:
        location.chain.push_back(FollowSyslinux(disk, location, code));
        break;
      case BootFamily::kWindowsMbr:
      case BootFamily::kMbrPackage:
        location.chain.push_back(FollowActive(map, locations));
        break;
      case BootFamily::kSyslinuxMbr:
        if (location.code.syslinux_mbr == SyslinuxMbrKind::kAlternate)
          location.chain.push_back(FollowAlternate(map, locations, code));
        else if (location.code.syslinux_mbr == SyslinuxMbrKind::kGpt && OnGptDisk(map))
          location.chain.push_back(FollowLegacyBootable(map, locations));
        else
          location.chain.push_back(FollowActive(map, locations));
        break;
      default:
        break;
    }
  }
}

}  // namespace bootlens
