// SPDX-License-Identifier: Apache-2.0
// The superblocks and headers of Linux volumes: ext2/3/4 (and its group backups), swap, XFS,
// Btrfs, LUKS and LVM2 physical volumes.
#include <algorithm>
#include <cstring>

#include "diskio/little_endian.h"
#include "scan/structure_recognisers.h"

namespace bootlens {
namespace {

// XFS stores its numbers big-endian. Each byte is widened to unsigned before its shift, so a top
// byte of 80h or more never reaches a sign bit.
uint32_t ReadBe32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint64_t ReadBe64(const uint8_t* p) {
  return (uint64_t{ReadBe32(p)} << 32) | ReadBe32(p + 4);
}

// A volume structure at byte `offset` whose volume starts `from_start` bytes before it; false
// when that start is not a whole sector on the disk.
bool Place(ScannedStructure& s, StructureKind kind, uint64_t offset, uint64_t from_start,
           uint32_t sector_size) {
  // The first test keeps the subtraction from wrapping when the volume would begin before the
  // disk. With 4096-byte sectors, an ext superblock at byte 1024 passes with start 0, while one at
  // byte 1536 would start at byte 512 and is refused.
  if (from_start > offset || (offset - from_start) % sector_size != 0)
    return false;
  s.kind = kind;
  s.at = offset / sector_size;
  s.offset_in_sector = static_cast<uint16_t>(offset % sector_size);
  s.start = (offset - from_start) / sector_size;
  return true;
}

// Copies as many bytes as the id holds, so the caller must already have checked that the window
// has that many from `p`.
void CopyId(ScannedStructure& s, const uint8_t* p) {
  std::copy_n(p, s.id.size(), s.id.begin());
}

// Groups 0 and 1 and the powers of 3, 5 and 7 keep superblock backups under sparse_super.
bool SparseGroup(uint64_t group) {
  if (group <= 1)
    return true;
  for (uint64_t base : {3u, 5u, 7u}) {
    uint64_t power = base;
    // Stops at the first power not below the group: 49 fails for 3 (81) and 5 (125) but matches 7
    // * 7. The caller's group comes from 16 bits, so the power cannot overflow.
    while (power < group)
      power *= base;
    if (power == group)
      return true;
  }
  return false;
}

constexpr uint32_t kExtCompatJournal = 0x4;
constexpr uint32_t kExtRoCompatSparseSuper = 0x1;
constexpr uint32_t kExtIncompat64Bit = 0x80;
constexpr uint32_t kExtIncompatExt4 = 0x40 | 0x80 | 0x200;  // extents, 64bit, flex_bg

void RecogniseExt(const ScanWindow& window, uint64_t offset, std::vector<ScannedStructure>& found) {
  const uint8_t* sb = window.Bytes(offset, 1024);
  if (sb == nullptr || ReadLe16(sb + 56) != 0xEF53)
    return;
  const uint32_t log_block = ReadLe32(sb + 24);
  // Bounds the shift below; 6 gives the largest block accepted, 64 KiB.
  if (log_block > 6)
    return;
  const uint64_t block_size = uint64_t{1024} << log_block;
  const uint32_t first_data_block = ReadLe32(sb + 20);
  const uint32_t per_group = ReadLe32(sb + 32);
  const uint32_t incompat = ReadLe32(sb + 96);
  uint64_t blocks = ReadLe32(sb + 4);
  if (incompat & kExtIncompat64Bit)
    blocks |= uint64_t{ReadLe32(sb + 0x150)} << 32;
  // The superblock lies in block 1 when blocks are 1 KiB, else in block 0. A group's bitmap is one
  // block, hence at most 8 * 4096 = 32768 blocks per group for 4 KiB blocks. The last test keeps
  // the group count below from underflowing.
  if (first_data_block != (block_size == 1024 ? 1u : 0u) || per_group == 0 ||
      per_group > 8 * block_size || ReadLe32(sb + 40) == 0 || blocks <= first_data_block)
    return;
  const uint64_t group = ReadLe16(sb + 90);
  const uint64_t groups = (blocks - first_data_block + per_group - 1) / per_group;
  // The superblock names its own group, which must exist and, under sparse_super, be one that
  // keeps a backup. Stray copies with an impossible group are dropped here.
  if (group >= groups || ((ReadLe32(sb + 100) & kExtRoCompatSparseSuper) && !SparseGroup(group)))
    return;
  // Group 0's superblock sits 1024 bytes in whatever the block size, but a backup opens its
  // group's first block. With 4 KiB blocks and 32768 per group, the one in group 1 lies 128 MiB
  // into the volume.
  const uint64_t from_start =
      group == 0 ? 1024 : (group * per_group + first_data_block) * block_size;
  ScannedStructure s;
  if (!Place(s, StructureKind::kExtSuperblock, offset, from_start, window.SectorSize()))
    return;
  s.sectors = SectorsOfBytes(SaturatingProduct(blocks, block_size), window.SectorSize());
  s.group = static_cast<uint32_t>(group);
  // The ext4 features are tested first because an ext4 volume usually has a journal too and would
  // otherwise pass for ext3.
  s.variant = (incompat & kExtIncompatExt4) ? 4 : (ReadLe32(sb + 92) & kExtCompatJournal) ? 3 : 2;
  CopyId(s, sb + 104);
  found.push_back(s);
}

// The swap signature ends the first 4 KiB page; the header sits at 1 KiB.
void RecogniseSwap(const ScanWindow& window, uint64_t offset,
                   std::vector<ScannedStructure>& found) {
  const uint8_t* magic = window.Bytes(offset + 502, 10);
  // The ten bytes end the unit, and the unit must be the last of a 4 KiB page, so the volume
  // starts 4096 - 512 = 3584 bytes before it.
  if (magic == nullptr || std::memcmp(magic, "SWAPSPACE2", 10) != 0 || offset < 3584)
    return;
  const uint64_t start_byte = offset - 3584;
  const uint8_t* header = window.Bytes(start_byte + 1024, 44);
  ScannedStructure s;
  if (header == nullptr || ReadLe32(header) != 1 || ReadLe32(header + 4) == 0 ||
      !Place(s, StructureKind::kSwapHeader, offset, 3584, window.SectorSize()))
    return;
  s.at = s.start;  // the page the header and the signature share
  s.offset_in_sector = 0;
  // The header gives the number of the last page, counted from 0, so 262143 means 262144 pages, or
  // 1 GiB. Widening first keeps the + 1 from wrapping.
  s.sectors = SectorsOfBytes((uint64_t{ReadLe32(header + 4)} + 1) * 4096, window.SectorSize());
  CopyId(s, header + 12);
  found.push_back(s);
}

void RecogniseXfs(const ScanWindow& window, uint64_t offset, std::vector<ScannedStructure>& found) {
  const uint8_t* sb = window.Bytes(offset, 512);
  if (sb == nullptr || std::memcmp(sb, "XFSB", 4) != 0)
    return;
  const uint32_t block_size = ReadBe32(sb + 4);
  const uint64_t blocks = ReadBe64(sb + 8);
  const uint32_t ag_blocks = ReadBe32(sb + 84);
  // Blocks are a power of two of at most 2^16 bytes, so the limit on their count keeps the
  // multiplication below within 64 bits.
  if (block_size < 512 || block_size > 65536 || (block_size & (block_size - 1)) != 0 ||
      blocks == 0 || ag_blocks == 0 || blocks > (UINT64_MAX >> 17))
    return;
  ScannedStructure s;
  if (!Place(s, StructureKind::kXfsSuperblock, offset, 0, window.SectorSize()))
    return;
  s.sectors = SectorsOfBytes(blocks * block_size, window.SectorSize());
  // Every allocation group starts with a copy of the superblock.
  const uint64_t ag_bytes = uint64_t{ag_blocks} * block_size;
  // Each copy is placed as if the volume began at it. The distance lets the search also try one
  // allocation group earlier, so that a copy from the second group can still lead to the real
  // start.
  if (ag_bytes % window.SectorSize() == 0)
    s.copy_distance = ag_bytes / window.SectorSize();
  CopyId(s, sb + 32);
  found.push_back(s);
}

// The superblock and its mirrors at 64 KiB, 64 MiB and 256 GiB each say where they lie.
void RecogniseBtrfs(const ScanWindow& window, uint64_t offset,
                    std::vector<ScannedStructure>& found) {
  const uint8_t* sb = window.Bytes(offset, 0x200);
  if (sb == nullptr || std::memcmp(sb + 0x40, "_BHRfS_M", 8) != 0)
    return;
  const uint64_t own_offset = ReadLe64(sb + 0x30);
  const auto& mirrors = sig::kBtrfsSuperblockOffsets;
  const auto mirror = std::find(std::begin(mirrors), std::end(mirrors), own_offset);
  const uint64_t total = ReadLe64(sb + 0x70);
  ScannedStructure s;
  // Subtracting the offset the superblock states yields the start from whichever mirror survives:
  // one found at 65 MiB that states 64 MiB puts the volume at 1 MiB.
  if (mirror == std::end(mirrors) || total == 0 ||
      !Place(s, StructureKind::kBtrfsSuperblock, offset, own_offset, window.SectorSize()))
    return;
  s.sectors = SectorsOfBytes(total, window.SectorSize());
  s.group = static_cast<uint32_t>(mirror - std::begin(mirrors));
  CopyId(s, sb + 0x20);
  found.push_back(s);
}

void RecogniseLuks(const ScanWindow& window, uint64_t offset,
                   std::vector<ScannedStructure>& found) {
  const uint8_t* header = window.Bytes(offset, 512);
  if (header == nullptr || std::memcmp(header, "LUKS\xBA\xBE", 6) != 0)
    return;
  // The version is big-endian. The header's size fields are not read, so `sectors` keeps its
  // default.
  const uint16_t version = static_cast<uint16_t>((header[6] << 8) | header[7]);
  ScannedStructure s;
  if ((version != 1 && version != 2) ||
      !Place(s, StructureKind::kLuksHeader, offset, 0, window.SectorSize()))
    return;
  s.variant = static_cast<uint8_t>(version);
  CopyId(s, header + 168);  // the UUID's text
  found.push_back(s);
}

// The label lies in one of the first four 512-byte sectors and says which.
void RecogniseLvm(const ScanWindow& window, uint64_t offset, std::vector<ScannedStructure>& found) {
  const uint8_t* label = window.Bytes(offset, 512);
  if (label == nullptr || std::memcmp(label, "LABELONE", 8) != 0 ||
      std::memcmp(label + 24, "LVM2 001", 8) != 0)
    return;
  const uint64_t own_sector = ReadLe64(label + 8);
  const uint32_t header_at = ReadLe32(label + 20);
  ScannedStructure s;
  // A label found at 1 MiB + 1024 that says sector 2 gives a volume at 1 MiB. The header must
  // follow the label's own 32 bytes and leave room in the sector for the 40 read from it: the UUID
  // and an 8-byte device size.
  if (own_sector > 3 || header_at < 32 || header_at > 512 - 40 ||
      !Place(s, StructureKind::kLvmLabel, offset, own_sector * 512, window.SectorSize()))
    return;
  // Rounds down, unlike the other sizes here, so a partial last sector is not counted.
  s.sectors = ReadLe64(label + header_at + 32) / window.SectorSize();
  CopyId(s, label + header_at);  // the UUID's text
  found.push_back(s);
}

}  // namespace

// Each recogniser tests its own signature and adds nothing on a mismatch. None stops the others,
// so one unit can yield several structures, in this order.
void RecogniseSuperblocks(const ScanWindow& window, uint64_t offset,
                          std::vector<ScannedStructure>& found) {
  RecogniseExt(window, offset, found);
  RecogniseSwap(window, offset, found);
  RecogniseXfs(window, offset, found);
  RecogniseBtrfs(window, offset, found);
  RecogniseLuks(window, offset, found);
  RecogniseLvm(window, offset, found);
}

}  // namespace bootlens
