// SPDX-License-Identifier: Apache-2.0
#include "sectorview/linux_superblock_fields.h"

#include <cstring>
#include <string>
#include <vector>

#include "bootsector/bios_parameter_block.h"
#include "diskio/little_endian.h"
#include "sectorview/crc32c.h"
#include "sectorview/field_list.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Decodes the superblock of ext2, ext3 and ext4 and the header of a Linux swap area into named
// fields, checking sizes against the partition that holds the sector. Both structures can be
// larger than a sector, so each decoder reads the missing bytes from the disk through ReadFrom
// when the sector handed in is too small. Field offsets still count from the start of that sector
// and can then run past its end. A sector without the expected magic gives an empty structure.
constexpr uint32_t kExtSuperblockBytes = 1024;
constexpr uint32_t kExtMagicOffset = 56;
constexpr uint16_t kExtMagic = 0xEF53;
constexpr uint32_t kExtChecksumOffset = 0x3FC;
constexpr uint32_t kHasJournal = 0x4;                    // compat
constexpr uint32_t kExt4Incompat = 0x40 | 0x80 | 0x200;  // extents, 64bit, flex_bg
constexpr uint32_t kIncompat64Bit = 0x80;
constexpr uint32_t kRoCompatMetadataCsum = 0x400;

constexpr uint32_t kSwapPageBytes = 4096;
constexpr uint32_t kSwapHeaderOffset = 1024;  // in its page
// The magic takes the last 10 bytes of the page, from byte 4086 on.
constexpr uint32_t kSwapMagicOffset = kSwapPageBytes - 10;

// Fills `bytes` from `byte_offset` of the disk; false when they could not all be read.
bool ReadFrom(const DiskContext& disk, uint64_t byte_offset, std::vector<uint8_t>& bytes) {
  return disk.ReadBytes(byte_offset, bytes).error_number == 0;
}

// The bytes of a partition, held at the largest count for a size from a hostile table.
uint64_t PartitionBytes(const MapPartition& partition, uint32_t sector_size) {
  // The division tests for overflow before multiplying: a wrapped product could come out small and
  // fail a volume that fits. sector_size must not be 0.
  return partition.size > UINT64_MAX / sector_size ? UINT64_MAX : partition.size * sector_size;
}

std::string PartitionBytesNote(const MapPartition& partition, uint32_t sector_size) {
  return "larger than the partition's " + Dec(PartitionBytes(partition, sector_size)) + " bytes";
}

// The bits are tested one by one, so 3 reads "0003h clean errors"; other bits show only in the hex
// value.
std::string StateText(uint16_t state) {
  std::string text = HexValue(state, 4);
  if ((state & 1) != 0)
    text += " clean";
  if ((state & 2) != 0)
    text += " errors";
  if ((state & 4) != 0)
    text += " orphans";
  return text;
}

}  // namespace

SectorStructure ExtSuperblockFields(const SectorPlace& place, std::span<const uint8_t> sector) {
  SectorStructure structure;
  // 512-byte sectors hold the superblock from their start, 4096-byte ones 1024 bytes in.
  const uint32_t base = sector.size() >= 2 * kExtSuperblockBytes ? kExtSuperblockBytes : 0;
  // The magic lies in the first 58 bytes of the superblock, so the sector alone settles the
  // question before anything is read from the disk.
  if (sector.size() < base + kExtMagicOffset + 2 ||
      ReadLe16(sector.data() + base + kExtMagicOffset) != kExtMagic)
    return structure;
  std::span<const uint8_t> bytes = sector;
  std::vector<uint8_t> whole;
  // This holds for 512-byte sectors, which have only the first half. If the read fails, `bytes`
  // stays on the one sector; the fields up to the volume name end at byte 136 and can still be
  // decoded from it.
  if (base + kExtSuperblockBytes > sector.size()) {
    const std::optional<uint64_t> at = place.disk.ByteOffset(place.lba);
    whole.resize(kExtSuperblockBytes);
    if (at && ReadFrom(place.disk, *at, whole))
      bytes = whole;
  }
  const bool complete = bytes.size() >= base + kExtSuperblockBytes;
  // Offsets from `sb` count from the superblock; the fields add `base` so that theirs count from
  // the sector.
  const uint8_t* sb = bytes.data() + base;
  const uint32_t compat = ReadLe32(sb + 92);
  const uint32_t incompat = ReadLe32(sb + 96);
  const uint32_t ro_compat = ReadLe32(sb + 100);
  // ext4 features are tested before the journal, because an ext4 volume can have a journal too and
  // would otherwise be named ext3.
  structure.name = (incompat & kExt4Incompat) != 0 ? "ext4 superblock"
                   : (compat & kHasJournal) != 0   ? "ext3 superblock"
                                                   : "ext2 superblock";
  FieldList fields(bytes, structure);
  const uint32_t log_block = ReadLe32(sb + 24);
  const bool log_ok = log_block <= 6;
  // A stored 2 gives 1024 << 2 = 4096 bytes. Above 6 the shift is not done and 0 marks the size as
  // unknown, so code that divides by it must test log_ok first.
  const uint64_t block_size = log_ok ? uint64_t{1024} << log_block : 0;
  const uint64_t blocks_lo = ReadLe32(sb + 4);
  const bool wide = (incompat & kIncompat64Bit) != 0 && complete;
  // With the 64bit feature the count is split, its high half at 150h: a high half of 1 adds
  // 4294967296 blocks.
  const uint64_t blocks = blocks_lo | (wide ? uint64_t{ReadLe32(sb + 0x150)} << 32 : 0);

  fields.Add("InodesCount", base + 0, 4, Dec(ReadLe32(sb)));
  const MapPartition* partition = PartitionHolding(place.map, place.lba);
  if (partition != nullptr && log_ok) {
    const uint64_t room = PartitionBytes(*partition, place.map.logical_sector_size);
    // Dividing the room instead of multiplying the blocks avoids an overflow with a huge count. A
    // partition of 1048576 bytes has room for 256 blocks of 4096.
    const bool ok = blocks <= room / block_size;
    fields.Checked("BlocksCount", base + 4, 4, Dec(blocks), ok,
                   ok ? "fits the partition"
                      : Dec(blocks) + " blocks of " + Dec(block_size) + " bytes, " +
                            PartitionBytesNote(*partition, place.map.logical_sector_size));
  } else {
    fields.Add("BlocksCount", base + 4, 4, Dec(blocks));
  }
  fields.Add("ReservedBlocksCount", base + 8, 4, Dec(ReadLe32(sb + 8)));
  fields.Add("FreeBlocksCount", base + 12, 4, Dec(ReadLe32(sb + 12)));
  fields.Add("FreeInodesCount", base + 16, 4, Dec(ReadLe32(sb + 16)));
  const uint32_t first_data = ReadLe32(sb + 20);
  // The superblock lies 1024 bytes into the volume: that is block 1 when blocks have 1024 bytes,
  // and still inside block 0 when they are larger.
  const uint32_t want_first = block_size == 1024 ? 1 : 0;
  fields.Checked(
      "FirstDataBlock", base + 20, 4, Dec(first_data), log_ok && first_data == want_first,
      log_ok && first_data == want_first ? "fits the block size"
                                         : Dec(want_first) + " expected for this block size");
  fields.Checked("LogBlockSize", base + 24, 4,
                 Dec(log_block) + (log_ok ? " (" + Dec(block_size) + " bytes)" : ""), log_ok,
                 log_ok ? "blocks of 1 to 64 KiB" : "0 to 6 expected: blocks of 1 to 64 KiB");
  const uint32_t per_group = ReadLe32(sb + 32);
  // One block of bitmap has 8 bits for each of its bytes, so 4096-byte blocks allow up to 32768
  // per group. With an unknown block size only 0 fails.
  const bool per_group_ok = per_group > 0 && (!log_ok || per_group <= 8 * block_size);
  fields.Checked(
      "BlocksPerGroup", base + 32, 4, Dec(per_group), per_group_ok,
      per_group_ok ? "as many as a block's bitmap holds" : "0 or more than a block's bitmap holds");
  const uint32_t inodes_per_group = ReadLe32(sb + 40);
  fields.Checked("InodesPerGroup", base + 40, 4, Dec(inodes_per_group), inodes_per_group > 0,
                 inodes_per_group > 0 ? "not 0" : "0: no inodes");
  fields.Checked("Magic", base + kExtMagicOffset, 2, HexValue(kExtMagic, 4), true,
                 "53h EFh present");
  fields.Add("State", base + 58, 2, StateText(ReadLe16(sb + 58)));
  const uint32_t revision = ReadLe32(sb + 76);
  fields.Checked("RevLevel", base + 76, 4, Dec(revision), revision <= 1,
                 revision <= 1 ? "0 or 1" : "0 or 1 expected");
  fields.Add("InodeSize", base + 88, 2, Dec(ReadLe16(sb + 88)));
  fields.Add("FeatureCompat", base + 92, 4, HexValue(compat, 8));
  fields.Add("FeatureIncompat", base + 96, 4, HexValue(incompat, 8));
  fields.Add("FeatureRoCompat", base + 100, 4, HexValue(ro_compat, 8));
  fields.Add("UUID", base + 104, 16, UuidText({sb + 104, 16}));
  fields.Add("VolumeName", base + 120, 16, TrimmedFieldText(sb + 120, 16));
  // BlocksCount above already shows the joined value but has only the low four bytes in raw; the
  // high half gets a field of its own.
  if (wide)
    fields.Add("BlocksCountHi", base + 0x150, 4, Dec(ReadLe32(sb + 0x150)));
  if ((ro_compat & kRoCompatMetadataCsum) != 0) {
    const uint32_t stored = complete ? ReadLe32(sb + kExtChecksumOffset) : 0;
    if (!complete) {
      fields.Add("Checksum", base + kExtChecksumOffset, 4, "").check_note =
          "not read: the superblock's second half could not be read";
    } else {
      // The sum covers the 1020 bytes before the checksum's own field, so it needs both halves of
      // the superblock. The stored form has no final inversion, so the result is compared as it
      // is.
      const uint32_t computed = Crc32cRaw(0xFFFFFFFF, {sb, kExtChecksumOffset});
      fields.Checked("Checksum", base + kExtChecksumOffset, 4, HexValue(stored, 8),
                     stored == computed,
                     stored == computed ? "CRC32C matches the superblock"
                                        : "computed " + HexValue(computed, 8));
    }
  }
  return structure;
}

// `bytes` starts at the given sector either way. `base` is 1024 when that sector holds the whole
// page, and 0 when the sector starts with the header itself.
SectorStructure SwapHeaderFields(const SectorPlace& place, std::span<const uint8_t> sector) {
  SectorStructure structure;
  std::span<const uint8_t> bytes;
  std::vector<uint8_t> page;
  uint32_t base = 0;  // the header's offset in the sector
  if (sector.size() >= kSwapPageBytes) {
    bytes = sector;
    base = kSwapHeaderOffset;
  } else {
    // The header starts a sector two into its page: read the page around it, where the
    // header's version says so or a partition starts two sectors before.
    const MapPartition* holder = PartitionHolding(place.map, place.lba);
    const bool header_place = holder != nullptr && place.lba == holder->start + 2;
    const std::optional<uint64_t> at = place.disk.ByteOffset(place.lba);
    // A page is read only when the version or the place points to a swap header. The test against
    // 1024 keeps the page's start from falling below byte 0 of the disk.
    if ((ReadLe32(sector.data()) != 1 && !header_place) || !at || *at < kSwapHeaderOffset)
      return structure;
    page.resize(kSwapPageBytes);
    // Unlike the superblock, a failed read leaves nothing to show: the magic at the page's end
    // cannot be checked from the sector alone.
    if (!ReadFrom(place.disk, *at - kSwapHeaderOffset, page))
      return structure;
    // Drops the part of the page before this sector, leaving 3072 bytes that begin with the
    // header.
    bytes = std::span<const uint8_t>(page).subspan(kSwapHeaderOffset);
  }
  // Position of the magic in `bytes`: 4086 for a whole page, or 4086 - 1024 = 3062 when they begin
  // with the header. Its 10 bytes then end exactly at 3072.
  const uint32_t magic = kSwapMagicOffset - kSwapHeaderOffset + base;
  // The magic alone decides whether this is a swap header; a version other than 1 is still decoded
  // and marked as failed.
  if (bytes.size() < magic + 10 || std::memcmp(bytes.data() + magic, "SWAPSPACE2", 10) != 0)
    return structure;
  structure.name = "swap header";
  FieldList fields(bytes, structure);
  const uint8_t* h = bytes.data() + base;
  const uint32_t version = ReadLe32(h);
  fields.Checked("Version", base, 4, Dec(version), version == 1, version == 1 ? "1" : "1 expected");
  const uint32_t last_page = ReadLe32(h + 4);
  const MapPartition* partition = PartitionHolding(place.map, place.lba);
  if (partition != nullptr) {
    const uint64_t room = PartitionBytes(*partition, place.map.logical_sector_size);
    // Pages count from 0, so a last page of 255 means 256 pages, or 1048576 bytes. Widening first
    // keeps the + 1 and the product from wrapping at 32 bits.
    const bool ok = (uint64_t{last_page} + 1) * kSwapPageBytes <= room;
    fields.Checked(
        "LastPage", base + 4, 4, Dec(last_page), ok,
        ok ? "fits the partition" : PartitionBytesNote(*partition, place.map.logical_sector_size));
  } else {
    fields.Add("LastPage", base + 4, 4, Dec(last_page));
  }
  const uint32_t bad = ReadLe32(h + 8);
  // Page 0 holds this header, which leaves last_page pages that can be listed as bad.
  fields.Checked("NrBadPages", base + 8, 4, Dec(bad), bad <= last_page,
                 bad <= last_page ? "no more than the pages" : "more than the pages");
  fields.Add("UUID", base + 12, 16, UuidText({h + 12, 16}));
  fields.Add("VolumeName", base + 28, 16, TrimmedFieldText(h + 28, 16));
  fields.Checked("Magic", magic, 10, "SWAPSPACE2", true, "\"SWAPSPACE2\" present");
  return structure;
}

}  // namespace bootlens
