// SPDX-License-Identifier: Apache-2.0
// Partition-table structures: MBR-like sectors, extended boot records and GPT headers.
#include <algorithm>
#include <cstring>

#include "diskio/little_endian.h"
#include "partitions/gpt_header.h"
#include "partitions/partition_entry.h"
#include "scan/structure_recognisers.h"
#include "scan/volume_boot_sectors.h"

namespace bootlens {
namespace {

// The four slots when each is empty (all zero) or a plausible entry; false otherwise.
bool ReadSlots(const uint8_t* sector, std::array<TableSlot, 4>& slots) {
  for (size_t i = 0; i < 4; ++i) {
    const uint8_t* e = sector + 446 + 16 * i;
    if (std::all_of(e, e + 16, [](uint8_t b) { return b == 0; })) {
      slots[i] = {};
      continue;
    }
    const TableSlot slot{e[4], ReadLe32(e + 8), ReadLe32(e + 12), e[0] == 0x80};
    if ((e[0] != 0 && e[0] != 0x80) || slot.type == 0 || slot.start == 0 || slot.size == 0)
      return false;
    slots[i] = slot;
  }
  return std::any_of(slots.begin(), slots.end(), [](const TableSlot& s) { return s.type != 0; });
}

// An EBR holds its logical partition in slot 1 and the link to the next EBR in slot 2.
bool EbrShaped(const std::array<TableSlot, 4>& slots) {
  return slots[2].type == 0 && slots[3].type == 0 && !IsExtendedPartitionType(slots[0].type) &&
         (slots[1].type == 0 || IsExtendedPartitionType(slots[1].type));
}

void RecogniseTableSector(const uint8_t* sector, uint64_t at,
                          std::vector<ScannedStructure>& found) {
  if (sector[510] != 0x55 || sector[511] != 0xAA)
    return;
  // A FAT or NTFS boot record keeps code where a table keeps entries.
  const std::span<const uint8_t> bytes(sector, 512);
  if (SaneFatBootSector(bytes) || SaneNtfsBootSector(bytes) ||
      std::memcmp(sector + 3, "EXFAT   ", 8) == 0)
    return;
  ScannedStructure s;
  if (!ReadSlots(sector, s.slots))
    return;
  s.kind = at != 0 && EbrShaped(s.slots) ? StructureKind::kExtendedBootRecord
                                         : StructureKind::kMbrLikeSector;
  s.at = at;
  s.start = at;
  found.push_back(s);
}

void RecogniseGptHeader(const ScanWindow& window, const uint8_t* sector, uint64_t offset,
                        std::vector<ScannedStructure>& found) {
  const uint64_t length = std::min<uint64_t>(window.SectorSize(), 4096);
  const uint8_t* whole = window.Bytes(offset, length);
  if (whole == nullptr || std::memcmp(sector, "EFI PART", 8) != 0)
    return;
  const std::optional<GptHeader> header = DecodeGptHeader({whole, length});
  if (!header || !header->header_crc_ok)
    return;
  ScannedStructure s;
  s.kind = StructureKind::kGptHeader;
  s.at = offset / window.SectorSize();
  s.start = s.at;
  // 1: the header lies where it says it does, as a header of this disk's sector size would.
  s.variant = header->current_lba == s.at ? 1 : 0;
  std::copy(header->disk_guid.bytes.begin(), header->disk_guid.bytes.end(), s.id.begin());
  s.fingerprint = header->header_crc;
  found.push_back(s);
}

}  // namespace

void RecogniseTables(const ScanWindow& window, uint64_t offset,
                     std::vector<ScannedStructure>& found) {
  if (offset % window.SectorSize() != 0)
    return;
  const uint8_t* sector = window.Bytes(offset, 512);
  if (sector == nullptr)
    return;
  RecogniseTableSector(sector, offset / window.SectorSize(), found);
  RecogniseGptHeader(window, sector, offset, found);
}

}  // namespace bootlens
