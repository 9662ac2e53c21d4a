// SPDX-License-Identifier: Apache-2.0
#include "sectorview/partition_table_fields.h"

#include <algorithm>
#include <string>

#include "diskio/little_endian.h"
#include "partitions/chs_lba.h"
#include "partitions/partition_entry.h"
#include "partitions/partition_type_names.h"
#include "sectorview/field_list.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Decodes the four-slot partition table in a master or extended boot record into named, checked
// fields. MbrFields and EbrFields each bind a FieldList to the structure they return, so what
// AddEntry adds through the list lands in that structure. The two differ mainly in the base handed
// to AddEntry, the sector that an entry's start is counted from. Both read at fixed offsets up to
// byte 511 without testing the span, so the caller must pass at least 512 bytes.
constexpr uint32_t kEntriesOffset = 446;

// The head has a byte of its own, while cylinder and sector share the two bytes after it; those
// are read as one little-endian value that the two helpers split.
std::string ChsText(const uint8_t* p) {
  const uint16_t packed = ReadLe16(p + 1);
  return "C " + Dec(ChsCylinder(packed)) + " H " + Dec(p[0]) + " S " + Dec(ChsSector(packed));
}

// The six fields of one 16-byte entry. `base` is the sector its start counts from; the
// extent is checked against the disk.
void AddEntry(FieldList& fields, const SectorPlace& place, const std::string& prefix, int slot,
              uint64_t base) {
  // Slots count from 1 here: slot 2 lies at 446 + 16 = 462, with its type byte at 466.
  const uint32_t at = kEntriesOffset + 16 * static_cast<uint32_t>(slot - 1);
  const uint8_t* p = fields.Sector().data() + at;
  const uint8_t type = p[4];
  const uint32_t start = ReadLe32(p + 8);
  const uint32_t size = ReadLe32(p + 12);
  const std::string name = prefix + Dec(slot) + ".";
  fields.Checked(name + "BootFlag", at, 1, HexValue(p[0], 2), p[0] == 0 || p[0] == 0x80,
                 p[0] == 0 || p[0] == 0x80 ? "00h or 80h" : "neither 00h nor 80h");
  fields.Add(name + "StartCHS", at + 1, 3, ChsText(p + 1));
  std::string type_text = HexValue(type, 2);
  if (type != 0)
    type_text += " " + ShortTypeName(type);
  fields.Add(name + "Type", at + 4, 1, type_text);
  fields.Add(name + "EndCHS", at + 5, 3, ChsText(p + 5));
  // The sum is taken in 64 bits, as a 32-bit start added to a base can pass 32 bits. A start of
  // 2048 with base 10240 shows as "2048 (sector 12288)".
  const uint64_t first = base + start;
  std::string start_text = Dec(start);
  if (base != 0)
    start_text += " (sector " + Dec(first) + ")";
  fields.Add(name + "StartLBA", at + 8, 4, start_text);
  // An empty slot or a disk of unknown size gets no extent check; a size or sector count of 0
  // would also wrap in the subtractions below.
  if (type == 0 || size == 0 || place.map.sector_count == 0) {
    fields.Add(name + "Sectors", at + 12, 4, Dec(size));
    return;
  }
  // The last sector is inclusive: start 2048 with 204800 sectors ends at 206847, which passes on a
  // disk of 206848 sectors.
  const uint64_t last = first + size - 1;
  const uint64_t disk_last = place.map.sector_count - 1;
  fields.Checked(name + "Sectors", at + 12, 4, Dec(size) + " (to sector " + Dec(last) + ")",
                 last <= disk_last,
                 last <= disk_last ? "ends on the disk"
                                   : "ends past the disk's last sector " + Dec(disk_last));
}

}  // namespace

SectorStructure MbrFields(const SectorPlace& place, std::span<const uint8_t> sector) {
  SectorStructure structure;
  FieldList fields(sector, structure);
  bool protective = false;
  bool others = false;
  // The types are scanned before any field is added, because the name and the extra checks both
  // depend on all four slots. One EEh entry beside another used type leaves the plain name "MBR".
  for (int slot = 0; slot < 4; ++slot) {
    const uint8_t type = sector[kEntriesOffset + 16 * slot + 4];
    protective = protective || type == kProtectiveMbrType;
    others = others || (type != 0 && type != kProtectiveMbrType);
  }
  structure.name = protective && !others ? "protective MBR" : "MBR";
  fields.Add("DiskSignature", 440, 4, HexValue(ReadLe32(sector.data() + 440), 8));
  for (int slot = 1; slot <= 4; ++slot)
    AddEntry(fields, place, "Entry", slot, 0);
  if (protective && !others) {
    // The protective entry covers the disk from sector 1, or as much of it as 32 bits count.
    for (int slot = 0; slot < 4; ++slot) {
      const uint8_t* p = sector.data() + kEntriesOffset + 16 * slot;
      if (p[4] != kProtectiveMbrType)
        continue;
      // A disk of 1000 sectors wants 999 here; one whose count less 1 exceeds 32 bits wants
      // FFFFFFFFh.
      const uint64_t want = std::min<uint64_t>(
          place.map.sector_count > 0 ? place.map.sector_count - 1 : 0, 0xFFFFFFFF);
      const uint32_t size = ReadLe32(p + 12);
      const uint32_t at = kEntriesOffset + 16 * static_cast<uint32_t>(slot);
      // These fields cover the same bytes as the entry's StartLBA and Sectors, repeated under
      // their own names to carry the stricter checks.
      fields.Checked("Protective.Start", at + 8, 4, Dec(ReadLe32(p + 8)), ReadLe32(p + 8) == 1,
                     ReadLe32(p + 8) == 1 ? "starts at sector 1" : "sector 1 expected");
      fields.Checked("Protective.Sectors", at + 12, 4, Dec(size), size == want,
                     size == want ? "covers the disk" : Dec(want) + " expected: the whole disk");
    }
  }
  fields.BootSignature(510);
  return structure;
}

SectorStructure EbrFields(const SectorPlace& place, std::span<const uint8_t> sector) {
  SectorStructure structure;
  structure.name = "EBR";
  FieldList fields(sector, structure);
  // The chain's base: the extended partition of the primary table holding this record.
  uint64_t base = 0;
  for (const MapPartition& p : place.map.partitions) {
    // The base stays 0 when no extended partition holds this record, and the link's start is then
    // shown without an absolute sector.
    if (p.scheme == PartitionScheme::kExtended && place.lba >= p.start && place.lba <= p.End())
      base = p.start;
  }
  // The two entries count from different sectors: the logical partition from this record, the link
  // from the start of the extended partition.
  AddEntry(fields, place, "Logical", 1, place.lba);
  AddEntry(fields, place, "Link", 2, base);
  const uint8_t link_type = sector[kEntriesOffset + 16 + 4];
  const bool link_ok = link_type == 0 || IsExtendedPartitionType(link_type);
  // AddEntry gives the type field no check, so the link's is set afterwards on the field already
  // stored. It is found by name, built from the prefix "Link" and slot 2; changing either there
  // must change it here.
  for (StructureField& field : structure.fields) {
    if (field.name != "Link2.Type")
      continue;
    field.check = link_ok ? FieldCheck::kOk : FieldCheck::kFailed;
    field.check_note = link_ok ? "empty or an extended type" : "a link must be 05h, 0Fh or 85h";
  }
  fields.BootSignature(510);
  return structure;
}

}  // namespace bootlens
