// SPDX-License-Identifier: Apache-2.0
#include "scan/found_tables.h"

#include <algorithm>
#include <cctype>

#include "diskio/little_endian.h"
#include "partitions/crc32.h"
#include "partitions/gpt_entry.h"
#include "partitions/gpt_header.h"
#include "partitions/gpt_table.h"
#include "partitions/partition_entry.h"
#include "scan/table_trust.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Turns the table structures found by a disk scan into a list of named partitions and a list of
// display rows. A dispatcher walks the structures in the order given and hands each extended boot
// record, MBR-like sector or GPT header to its reader, which adds to one shared result. MBR and
// extended boot record slots come already decoded with the structure, while GPT headers and arrays
// are read from the disk again. Trust is judged last, once every structure has left its partitions
// and flags.
constexpr size_t kMaxTableRows = 256;
constexpr size_t kMaxGptHeadersRead = 8;
// Bounds the list however many tables the scan turns up; unlike rows, partitions beyond it are
// dropped without being counted.
constexpr size_t kMaxNamedPartitions = 16384;

// The end is inclusive: start 2048 with 100 sectors gives "2048-2147". An empty extent prints its
// start twice, which avoids an end before the start.
std::string Range(uint64_t start, uint64_t sectors) {
  return std::to_string(start) + "-" + std::to_string(sectors == 0 ? start : start + sectors - 1);
}

void AddRow(FoundTables& tables, ScanTable row) {
  if (tables.rows.size() < kMaxTableRows)
    tables.rows.push_back(std::move(row));
  else
    ++tables.rows_not_listed;
}

void AddNamed(FoundTables& tables, TableNamedPartition named) {
  if (tables.partitions.size() < kMaxNamedPartitions)
    tables.partitions.push_back(std::move(named));
}

// The first slot's start counts from the record's own sector, so a record at 4094 with start 2 and
// size 100 names 4096-4195. The second slot only adds "links on" to the row; its target isn't
// followed here.
void ReadEbr(const ScannedStructure& s, FoundTables& tables) {
  const TableSlot& logical = s.slots[0];
  ScanTable row{s.at, "extended boot record", ""};
  if (logical.type != 0) {
    const uint64_t start = s.at + logical.start;
    row.detail = "names " + Range(start, logical.size) + " (" + Hex(logical.type, 2) + "h)";
    TableNamedPartition named;
    named.start = start;
    named.sectors = logical.size;
    named.source = "entry 1 of the extended boot record at " + std::to_string(s.at);
    named.table = NamingTable::kEbr;
    named.mbr_type = logical.type;
    named.bootable = logical.active;
    named.logical = true;
    named.table_sector = s.at;
    AddNamed(tables, std::move(named));
  }
  if (s.slots[1].type != 0)
    row.detail += std::string(row.detail.empty() ? "" : ", ") + "links on";
  AddRow(tables, std::move(row));
}

// Sector 0's entries: the primaries, the extended partition around the logical ones, or the
// protective entry of a GPT.
void ReadMbrEntries(const ScannedStructure& s, FoundTables& tables) {
  for (size_t i = 0; i < s.slots.size(); ++i) {
    const TableSlot& slot = s.slots[i];
    // Empty slots are skipped but still counted, so the entry number in `source` is the slot's
    // position in the table.
    if (slot.type == 0)
      continue;
    // Leaves `mbr_seen` alone, so a purely protective MBR doesn't count as one with partitions of
    // its own. With other entries beside it, both flags are set.
    if (slot.type == kProtectiveMbrType) {
      tables.protective_mbr = true;
      continue;
    }
    tables.mbr_seen = true;
    if (IsExtendedPartitionType(slot.type)) {
      // The first extended entry wins. It is kept as an extent, not as a named partition, because
      // it is a container for the logical ones.
      if (!tables.extended)
        tables.extended = ExtendedExtent{slot.start, slot.size, slot.type};
      continue;
    }
    TableNamedPartition named;
    named.start = slot.start;
    named.sectors = slot.size;
    named.source = "entry " + std::to_string(i + 1) + " of the MBR";
    named.table = NamingTable::kMbr;
    named.mbr_type = slot.type;
    named.bootable = slot.active;
    AddNamed(tables, std::move(named));
  }
}

void ReadMbrLike(const DiskContext& disk, const ScannedStructure& s, FoundTables& tables) {
  std::string detail;
  for (const TableSlot& slot : s.slots) {
    if (slot.type == 0)
      continue;
    detail += std::string(detail.empty() ? "" : ", ") + Range(slot.start, slot.size) + " (" +
              Hex(slot.type, 2) + "h)";
  }
  // The row is added before the sector test, so sectors other than 0 are listed but name no
  // partitions.
  AddRow(tables, {s.at, s.at == 0 ? "MBR" : "MBR-like sector", detail});
  if (s.at != 0)
    return;
  ReadMbrEntries(s, tables);
  // At least 512 bytes, so the four signature bytes at offset 440 lie inside the buffer. If the
  // read fails, the signature stays empty.
  std::vector<uint8_t> sector(std::max<uint32_t>(disk.logical_sector_size, 512));
  if (tables.mbr_seen && disk.ReadSectors(0, sector).error_number == 0) {
    std::string hex = Hex(ReadLe32(sector.data() + 440), 8);
    std::transform(hex.begin(), hex.end(), hex.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    tables.disk_signature = "0x" + hex;
  }
}

// Adds exactly one row on every path, with as much detail as could be read. Partitions are named
// only when the array was read and its CRC matches.
void ReadGpt(const DiskContext& disk, const ScannedStructure& s, bool read_array,
             FoundTables& tables) {
  std::string where = s.variant == 0 ? "stray" : s.at == 1 ? "primary" : "backup";
  ScanTable row{s.at, "GPT header (" + where + ")", ""};
  std::vector<uint8_t> sector(disk.logical_sector_size);
  const std::optional<GptHeader> header =
      disk.ReadSectors(s.at, sector).error_number == 0 ? DecodeGptHeader(sector) : std::nullopt;
  if (!header) {
    AddRow(tables, std::move(row));
    return;
  }
  row.detail = "says LBA " + std::to_string(header->current_lba) + ", disk " +
               GuidText(header->disk_guid) + ", " + std::to_string(header->entry_count) +
               " entries at " + std::to_string(header->entries_lba);
  // Multiplied in 64 bits so that large header values can't wrap round and slip under the size
  // limit below.
  const uint64_t array_bytes = uint64_t{header->entry_count} * header->entry_size;
  // These checks come before the allocation, since the count, size and position are whatever the
  // header claims.
  if (!read_array || s.variant == 0 || header->entry_size < kGptEntryMinBytes || array_bytes == 0 ||
      array_bytes > kMaxGptArrayBytes || header->entries_lba >= disk.SectorCount()) {
    AddRow(tables, std::move(row));
    return;
  }
  // Rounded up to whole sectors for the read: 100 entries of 128 bytes are 12800 bytes, which
  // takes 16384 with 4096-byte sectors. The CRC still covers only the 12800.
  std::vector<uint8_t> array((array_bytes + disk.logical_sector_size - 1) /
                             disk.logical_sector_size * disk.logical_sector_size);
  if (disk.ReadSectors(header->entries_lba, array).error_number != 0) {
    row.detail += ", array unreadable";
    AddRow(tables, std::move(row));
    return;
  }
  const bool crc_ok = Crc32({array.data(), array_bytes}) == header->entries_crc;
  row.detail += crc_ok ? ", array CRC good" : ", array CRC bad";
  AddRow(tables, std::move(row));
  if (!crc_ok)
    return;
  tables.gpt_seen = true;
  // Later intact headers don't replace the first one's GUID.
  if (tables.disk_guid.empty()) {
    tables.disk_guid = GuidText(header->disk_guid);
    std::transform(tables.disk_guid.begin(), tables.disk_guid.end(), tables.disk_guid.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  }
  // Runs for each intact header, so a primary and a backup that agree add the same partitions
  // twice, told apart by `source`.
  for (uint32_t i = 0; i < header->entry_count; ++i) {
    const GptEntry entry = DecodeGptEntry(
        {array.data() + uint64_t{i} * header->entry_size, header->entry_size}, i + 1);
    // A last LBA below the first would make the unsigned count below wrap. Both ends are
    // inclusive, so 2048 to 4095 is 2048 sectors.
    if (!entry.Used() || entry.last_lba < entry.first_lba)
      continue;
    TableNamedPartition named;
    named.start = entry.first_lba;
    named.sectors = entry.last_lba - entry.first_lba + 1;
    named.source =
        "entry " + std::to_string(i + 1) + " of the " + where + " GPT at " + std::to_string(s.at);
    named.table = NamingTable::kGpt;
    named.gpt_type = GuidText(entry.type_guid);
    named.name = entry.name;
    named.unique_guid = GuidText(entry.unique_guid);
    named.attributes = entry.attributes;
    named.table_sector = header->entries_lba;
    AddNamed(tables, std::move(named));
  }
}

}  // namespace

FoundTables ReadFoundTables(const DiskContext& disk,
                            const std::vector<ScannedStructure>& structures) {
  FoundTables tables;
  size_t gpt_headers = 0;
  for (const ScannedStructure& s : structures) {
    switch (s.kind) {
      case StructureKind::kExtendedBootRecord:
        ReadEbr(s, tables);
        break;
      case StructureKind::kMbrLikeSector:
        ReadMbrLike(disk, s, tables);
        break;
      case StructureKind::kGptHeader:
        // Every header counts towards the limit, strays included; from the ninth on, only the
        // header is read and listed.
        ReadGpt(disk, s, gpt_headers++ < kMaxGptHeadersRead, tables);
        break;
      default:
        break;
    }
  }
  JudgeTableTrust(structures, tables);
  return tables;
}

}  // namespace bootlens
