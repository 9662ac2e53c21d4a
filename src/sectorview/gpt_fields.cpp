// SPDX-License-Identifier: Apache-2.0
#include "sectorview/gpt_fields.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "diskio/little_endian.h"
#include "diskmap/disk_map_lines.h"
#include "partitions/gpt_entry.h"
#include "partitions/gpt_type_names.h"
#include "sectorview/field_list.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Turns raw sectors of a GUID partition table into named fields: a header checked against its own
// place and the disk's size, or the used entries in one sector of the entry array. CopyAt and
// GptArrayHolding link a sector number to the copy of the table that the map read. The header
// decoder takes the array's CRC result from that copy; the entry decoder takes the array's start,
// entry size and usable range from its header. ExpectedGptHeaderFields runs the header decoder on
// a patched copy of the sector when the signature is absent.
const GptCopy* CopyAt(const DiskMap& map, uint64_t lba) {
  if (!map.gpt)
    return nullptr;
  if (map.gpt->primary.header && map.gpt->primary.lba == lba)
    return &map.gpt->primary;
  if (map.gpt->backup.header && map.gpt->backup.lba == lba)
    return &map.gpt->backup;
  return nullptr;
}

// Sectors the array of `header` takes, bounded as the map reads it.
uint64_t ArraySectors(const GptHeader& header, uint32_t sector_size) {
  // Count and size are both 32-bit, so the product is widened to 64 bits before the cap applies.
  // 128 entries of 128 bytes make 16384 bytes: 32 sectors of 512 bytes, or 4 of 4096.
  const uint64_t bytes =
      std::min<uint64_t>(uint64_t{header.entry_count} * header.entry_size, kMaxGptArrayBytes);
  return (bytes + sector_size - 1) / sector_size;
}

// Without an expected value the field is listed unchecked, so an unknown disk size does not show
// as a failure. `what` describes the expected place and serves both outcomes.
void AddLbaField(FieldList& fields, const std::string& name, uint32_t offset, uint64_t value,
                 std::optional<uint64_t> expected, const std::string& what) {
  if (!expected) {
    fields.Add(name, offset, 8, Dec(value));
    return;
  }
  const bool ok = value == *expected;
  fields.Checked(name, offset, 8, Dec(value), ok,
                 ok ? what : Dec(*expected) + " expected: " + what);
}

}  // namespace

SectorStructure GptHeaderFields(const SectorPlace& place, std::span<const uint8_t> sector) {
  SectorStructure structure;
  const std::optional<GptHeader> header = DecodeGptHeader(sector);
  if (!header)
    return structure;
  const uint64_t count = place.map.sector_count;
  // A sector count of 0 is taken as an unknown size: the checks against the last sector are then
  // left out or pass.
  const uint64_t last = count > 0 ? count - 1 : 0;
  // The place alone decides the role: a header read from a sector other than 1 is treated as the
  // backup.
  const bool primary = place.lba == 1;
  structure.name = primary ? "GPT header" : "GPT backup header";
  FieldList fields(sector, structure);
  fields.Checked("Signature", 0, 8, "EFI PART", true, "\"EFI PART\" present");
  fields.Checked("Revision", 8, 4, HexValue(header->revision, 8),
                 header->revision == kGptRevision100,
                 header->revision == kGptRevision100 ? "1.0" : "00010000h (1.0) expected");
  fields.Checked(
      "HeaderSize", 12, 4, Dec(header->header_size), header->header_size_ok,
      header->header_size_ok ? "92 to the sector's size" : "below 92 or past the sector");
  fields.Checked("HeaderCRC32", 16, 4, HexValue(header->header_crc, 8), header->header_crc_ok,
                 !header->header_size_ok ? "not computed: bad header size"
                 : header->header_crc_ok ? "matches the header"
                                         : "computed " + HexValue(header->computed_header_crc, 8));
  fields.Add("Reserved", 20, 4, HexValue(ReadLe32(sector.data() + 20), 8));
  AddLbaField(fields, "MyLBA", 24, header->current_lba, place.lba, "where it was read");
  std::optional<uint64_t> other;
  if (count > 0)
    other = primary ? last : 1;
  AddLbaField(fields, "AlternateLBA", 32, header->backup_lba, other,
              primary ? "the disk's last sector" : "sector 1");
  fields.Add("FirstUsableLBA", 40, 8, Dec(header->first_usable_lba));
  // First and last may be equal, which is a range of one sector. On a disk of 1000 sectors `last`
  // is 999, so the usable range may end at 998 at the latest.
  const bool usable_ok = header->first_usable_lba <= header->last_usable_lba &&
                         (count == 0 || header->last_usable_lba < last);
  fields.Checked("LastUsableLBA", 48, 8, Dec(header->last_usable_lba), usable_ok,
                 usable_ok ? "after the first usable sector, before the backup"
                           : "before the first usable sector or past the backup");
  fields.Add("DiskGUID", 56, 16, GuidText(header->disk_guid));
  const bool array_on_disk = count == 0 || header->entries_lba < count;
  fields.Checked("PartitionEntryLBA", 72, 8, Dec(header->entries_lba), array_on_disk,
                 array_on_disk ? "on the disk" : "past the disk's last sector " + Dec(last));
  fields.Add("NumberOfPartitionEntries", 80, 4, Dec(header->entry_count));
  const bool size_ok = header->entry_size >= kGptEntryMinBytes && header->entry_size % 8 == 0;
  fields.Checked("SizeOfPartitionEntry", 84, 4, Dec(header->entry_size), size_ok,
                 size_ok ? "128 or more, a multiple of 8" : "below 128 or not a multiple of 8");
  // The array lies in other sectors, so its CRC is not computed here but taken from the map's
  // copy. With no copy at this place, or an array the map did not check, the stored value is shown
  // with a note and no verdict.
  const GptCopy* copy = CopyAt(place.map, place.lba);
  if (copy == nullptr || !copy->array.crc_checked) {
    fields.Add("PartitionEntryArrayCRC32", 88, 4, HexValue(header->entries_crc, 8)).check_note =
        copy == nullptr ? "not computed: not a copy the map read" : copy->array.bound;
  } else {
    fields.Checked("PartitionEntryArrayCRC32", 88, 4, HexValue(header->entries_crc, 8),
                   copy->array.crc_ok,
                   copy->array.crc_ok ? "matches the array"
                                      : "computed " + HexValue(copy->array.computed_crc, 8));
  }
  return structure;
}

SectorStructure ExpectedGptHeaderFields(const SectorPlace& place, std::span<const uint8_t> sector) {
  constexpr std::string_view kSignature = "EFI PART";
  // The sector must have at least the signature's 8 bytes, as first() does not check this.
  const std::span<const uint8_t> found = sector.first(kSignature.size());
  if (std::equal(found.begin(), found.end(), kSignature.begin()))
    return GptHeaderFields(place, sector);
  // The fields are decoded as if the signature were there, and its absence shown.
  std::vector<uint8_t> signed_copy(sector.begin(), sector.end());
  std::copy(kSignature.begin(), kSignature.end(), signed_copy.begin());
  SectorStructure structure = GptHeaderFields(place, signed_copy);
  structure.name += ", no signature";
  // Fields are found by name, so these strings must stay the same as the ones GptHeaderFields
  // uses. The signature gets its raw bytes back from the real sector, and the CRC verdict is
  // withdrawn because it was reached over the patched bytes.
  for (StructureField& field : structure.fields) {
    if (field.name == "Signature") {
      field.raw.assign(found.begin(), found.end());
      field.value = BytesText(found);
      field.check = FieldCheck::kFailed;
      field.check_note = "\"EFI PART\" expected: no GPT header here";
    } else if (field.name == "HeaderCRC32") {
      field.check = FieldCheck::kNone;
      field.check_note = "not computed: no signature";
    }
  }
  return structure;
}

// GptEntryFields divides by the entry size and cuts 128 bytes out for each entry, so smaller
// sizes, 0 included, are turned away here.
bool HoldsEntries(const GptHeader& header) {
  return header.entry_size >= kGptEntryMinBytes && header.entry_count > 0;
}

const GptCopy* GptArrayHolding(const DiskMap& map, uint64_t lba) {
  if (!map.gpt)
    return nullptr;
  // The primary is listed first, so it wins where both copies claim the sector in the same way.
  const std::array<const GptCopy*, 2> copies = {&map.gpt->primary, &map.gpt->backup};
  // Where arrays overlap (a header may claim any count), the one that starts here wins.
  for (const GptCopy* copy : copies) {
    if (copy->header && HoldsEntries(*copy->header) && copy->header->entries_lba == lba)
      return copy;
  }
  for (const GptCopy* copy : copies) {
    if (!copy->header || !HoldsEntries(*copy->header))
      continue;
    const uint64_t first = copy->header->entries_lba;
    // Testing lba >= first beforehand keeps the subtraction from wrapping. Comparing the distance
    // also avoids computing first plus length, which could overflow for a huge start.
    if (lba >= first && lba - first < ArraySectors(*copy->header, map.logical_sector_size))
      return copy;
  }
  return nullptr;
}

// Lists the used entries whose first 128 bytes lie in this sector. `copy` must have a header that
// passes HoldsEntries and an array that reaches place.lba. It must also be the object inside
// place.map, since its address tells the primary from the backup.
SectorStructure GptEntryFields(const SectorPlace& place, const GptCopy& copy,
                               std::span<const uint8_t> sector) {
  SectorStructure structure;
  const GptHeader& header = *copy.header;
  // Byte position of this sector within the array. For the array's second 512-byte sector it is
  // 512; with 128-byte entries first_index is then 4, and the sector holds indexes 4 to 7, shown
  // as entries 5 to 8.
  const uint64_t array_byte = (place.lba - header.entries_lba) * sector.size();
  // Rounds up to the first entry that does not start before this sector. With 192-byte entries and
  // array_byte 512, index 2 starts at 384 in the sector before, so index 3 is first, at 576 - 512
  // = 64.
  const uint64_t first_index = (array_byte + header.entry_size - 1) / header.entry_size;
  structure.name = &copy == &place.map.gpt->primary ? "GPT entries" : "GPT backup entries";
  FieldList fields(sector, structure);
  for (uint64_t index = first_index; index < header.entry_count; ++index) {
    const uint64_t at = index * header.entry_size - array_byte;
    // Entries larger than 128 bytes only lie further apart: their first 128 bytes are decoded. The
    // loop ends at the first entry whose 128 bytes do not fit, so a huge entry_count does not make
    // it run long.
    if (at + kGptEntryMinBytes > sector.size())
      break;
    const auto offset = static_cast<uint32_t>(at);
    const GptEntry entry =
        DecodeGptEntry(sector.subspan(offset, kGptEntryMinBytes), static_cast<uint32_t>(index + 1));
    // Unused slots may lie between used ones, so the scan goes on past them.
    if (!entry.Used())
      continue;
    const std::string name = "Entry" + Dec(entry.number) + ".";
    const std::string type = GuidText(entry.type_guid);
    const std::string type_name = GptTypeName(type);
    fields.Add(name + "TypeGUID", offset, 16, type_name.empty() ? type : type + " " + type_name);
    fields.Add(name + "UniqueGUID", offset + 16, 16, GuidText(entry.unique_guid));
    const bool first_ok =
        entry.first_lba >= header.first_usable_lba && entry.first_lba <= header.last_usable_lba;
    fields.Checked(name + "FirstLBA", offset + 32, 8, Dec(entry.first_lba), first_ok,
                   first_ok ? "in the usable range"
                            : "outside the usable range " + Dec(header.first_usable_lba) + " to " +
                                  Dec(header.last_usable_lba));
    // The last sector is inclusive: an entry of a single sector has last equal to first and
    // passes.
    const bool last_ok =
        entry.last_lba >= entry.first_lba && entry.last_lba <= header.last_usable_lba;
    fields.Checked(
        name + "LastLBA", offset + 40, 8, Dec(entry.last_lba), last_ok,
        last_ok ? "from the first sector to the last usable"
                : "before its first sector or past the last usable " + Dec(header.last_usable_lba));
    fields.Add(name + "Attributes", offset + 48, 8,
               HexValue(entry.attributes, 16) +
                   (entry.attributes != 0
                        ? " " + Join(GptAttributeNames(entry.attributes, entry.type_guid), ", ")
                        : ""));
    fields.Add(name + "Name", offset + 56, 72, entry.name);
  }
  return structure;
}

}  // namespace bootlens
