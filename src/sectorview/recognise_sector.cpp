// SPDX-License-Identifier: Apache-2.0
#include "sectorview/recognise_sector.h"

#include <algorithm>
#include <cstring>

#include "diskmap/disk_map.h"
#include "sectorview/boot_sector_fields.h"
#include "sectorview/field_list.h"
#include "sectorview/gpt_fields.h"
#include "sectorview/linux_superblock_fields.h"
#include "sectorview/partition_table_fields.h"

namespace bootlens {
namespace {

// Sector 0 read as a partition table, or one that lost its boot signature but still lists
// partitions.
bool IsMasterBootRecord(const DiskMap& map) {
  switch (map.table_kind) {
    case TableKind::kMbr:
    case TableKind::kHybrid:
      return true;
    case TableKind::kGpt:
      // Without the signature, sector 0 of a GPT disk is not forced to be an MBR and goes on to
      // the later tests.
      return map.mbr_signature;
    case TableKind::kUnknown:
      return std::any_of(map.mbr_slots.begin(), map.mbr_slots.end(),
                         [](const MbrSlot& slot) { return slot.type != 0; });
    case TableKind::kBlank:
    case TableKind::kBootRecord:
      break;
  }
  return false;
}

bool IsGptHeaderPlace(const DiskMap& map, uint64_t lba) {
  if (!map.gpt)
    return false;
  // The backup's place comes from the backup header that was found or from the primary's pointer
  // to it, so either one is enough.
  return lba == 1 || (map.gpt->backup.header && map.gpt->backup.lba == lba) ||
         (map.gpt->primary.header && map.gpt->primary.header->backup_lba == lba);
}

// A header whose signature is gone, where the map says one belongs.
SectorStructure DamagedGptHeader(uint64_t lba, std::span<const uint8_t> sector) {
  SectorStructure structure;
  structure.name = lba == 1 ? "GPT header" : "GPT backup header";
  FieldList fields(sector, structure);
  // The check is a constant failure, since the caller has already compared these eight bytes and
  // found no match.
  fields.Checked("Signature", 0, 8, BytesText(sector.first(8)), false, "\"EFI PART\" expected");
  return structure;
}

}  // namespace

// Tests run from the most certain evidence to the least: first the places the map knows, with a
// GPT signature accepted at any sector, then the content recognisers. The first match wins, so
// reordering them changes what an ambiguous sector is called.
SectorStructure RecogniseSector(const SectorPlace& place, std::span<const uint8_t> sector) {
  // The decoders read at fixed offsets up to byte 511, so a shorter span must stop here.
  if (sector.size() < 512)
    return {};
  const DiskMap& map = place.map;
  if (place.lba == 0 && IsMasterBootRecord(map))
    return MbrFields(place, sector);
  if (place.lba != 0 && HoldsExtendedBootRecord(map, place.lba))
    return EbrFields(place, sector);
  if (std::memcmp(sector.data(), "EFI PART", 8) == 0)
    return GptHeaderFields(place, sector);
  // Reached only when the signature did not match, so a header place found here is a damaged one.
  if (IsGptHeaderPlace(map, place.lba))
    return DamagedGptHeader(place.lba, sector);
  if (const GptCopy* copy = GptArrayHolding(map, place.lba))
    return GptEntryFields(place, *copy, sector);
  // The four functions must share one signature for the pointer type to be deduced; each returns
  // an unrecognised structure to pass the sector on.
  for (auto* recognise : {BootSectorFields, FsInfoFields, ExtSuperblockFields, SwapHeaderFields}) {
    SectorStructure structure = recognise(place, sector);
    if (structure.Recognised())
      return structure;
  }
  return {};
}

}  // namespace bootlens
