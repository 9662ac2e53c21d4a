// SPDX-License-Identifier: Apache-2.0
#include "partitions/gpt_table.h"

#include <algorithm>
#include <cerrno>

#include "partitions/crc32.h"

namespace bootlens {
namespace {

// Reads both copies of a disk's GPT and chooses the one to take partitions from. For each copy the
// header sector is read and decoded first, then the entry array it points at, cut to a byte bound
// because the header's numbers may be wrong. Damage is recorded in the copy rather than ending the
// work, so one bad copy does not hide the other. The choice comes last, when both copies have been
// judged.
std::string Count(uint64_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// How many bytes of the array may be read, and why fewer than claimed.
uint64_t ArrayBound(const DiskContext& disk, const GptHeader& header, bool primary,
                    std::string& why) {
  const uint64_t sector = disk.logical_sector_size;
  // The limits are compared in sectors and multiplied only once known to be below this bound, so a
  // huge LBA in the header cannot overflow the product. With 512-byte sectors, a primary array at
  // LBA 2 and a first usable sector of 34, the bound becomes 32 * 512 = 16384 bytes, room for 128
  // entries of 128 bytes.
  uint64_t bound = kMaxGptArrayBytes;
  why = "the " + Count(kMaxGptArrayBytes, "byte", "bytes") + " any array may take";
  const uint64_t sectors = disk.SectorCount();
  if (header.entries_lba >= sectors) {
    why = "the end of the disk";
    return 0;
  }
  const uint64_t to_disk_end = sectors - header.entries_lba;
  if (to_disk_end < bound / sector) {
    bound = to_disk_end * sector;
    why = "the end of the disk";
  }
  // The primary array lies before the first usable sector, the backup before its header.
  const uint64_t limit = primary ? header.first_usable_lba : header.current_lba;
  if (limit > header.entries_lba && limit - header.entries_lba < bound / sector) {
    bound = (limit - header.entries_lba) * sector;
    why = primary ? "the room before the first usable sector" : "the room before the header";
  }
  return bound;
}

void ReadArray(const DiskContext& disk, const GptHeader& header, bool primary, GptArray& array) {
  array.claimed_bytes = uint64_t{header.entry_count} * header.entry_size;
  // Also rejects an entry size of 0, which the remainder and divisions further down could not
  // take.
  if (header.entry_size < kGptEntryMinBytes || header.entry_size % kGptEntryMinBytes != 0) {
    array.bound =
        "entry size " + std::to_string(header.entry_size) + " is not a multiple of 128 bytes";
    return;
  }
  std::string why;
  const uint64_t bound = ArrayBound(disk, header, primary, why);
  uint64_t bytes = std::min(array.claimed_bytes, bound);
  // Keeps whole entries only: with entries of 384 bytes, a bound of 16384 becomes 16128, which is
  // 42 entries.
  bytes -= bytes % header.entry_size;
  if (bytes < array.claimed_bytes)
    array.bound = "read " + Count(bytes / header.entry_size, "entry", "entries") + " of " +
                  std::to_string(header.entry_count) + ", as far as " + why;
  // An array of no entries needs no read, yet its CRC is still compared, so such a copy can be
  // valid.
  if (array.claimed_bytes == 0) {
    array.crc_checked = true;
    array.computed_crc = Crc32({});
    array.crc_ok = array.computed_crc == header.entries_crc;
    return;
  }
  if (bytes == 0)
    return;
  std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
  const RawReadResult read = disk.ReadSectors(header.entries_lba, buffer);
  if (read.error_number != 0) {
    array.read_error = read.error_number;
    // The sectors that did read still hold their entries; those in a bad sector are lost.
    if (read.open_failed || read.source_ended || disk.unreadable->GoneError() != 0)
      return;
  } else {
    array.read_bytes = bytes;
    // The header's CRC covers the whole claimed array, so after a shortened read there is nothing
    // to compare it with and crc_ok stays false.
    if (bytes == array.claimed_bytes) {
      array.crc_checked = true;
      array.computed_crc = Crc32(buffer);
      array.crc_ok = array.computed_crc == header.entries_crc;
    }
  }
  const uint64_t sector = disk.logical_sector_size;
  const uint64_t sectors = (bytes + sector - 1) / sector;
  const std::vector<UnreadableRange> bad =
      read.error_number != 0 ? disk.unreadable->RangesIn(header.entries_lba, sectors)
                             : std::vector<UnreadableRange>{};
  // The end byte is exclusive, hence the - 1: with 512-byte sectors, bytes 512 to 640 touch only
  // the array's second sector. An entry larger than a sector is lost if any sector it spans is
  // bad.
  auto in_bad_sector = [&](uint64_t first_byte, uint64_t end_byte) {
    const uint64_t first = header.entries_lba + first_byte / sector;
    const uint64_t last = header.entries_lba + (end_byte - 1) / sector;
    return std::any_of(bad.begin(), bad.end(), [&](const UnreadableRange& run) {
      return run.first <= last && first <= run.last;
    });
  };
  const auto entries = static_cast<uint32_t>(bytes / header.entry_size);
  for (uint32_t i = 0; i < entries; ++i) {
    const uint64_t at = uint64_t{i} * header.entry_size;
    // After a failed read with no bad range on record, nothing tells good sectors from bad, so
    // every entry is skipped.
    if (read.error_number != 0 && (bad.empty() || in_bad_sector(at, at + header.entry_size)))
      continue;
    ++array.entries_read;
    const std::span<const uint8_t> bytes_of_entry(buffer.data() + at, header.entry_size);
    // Numbers follow the place in the array, so unused or skipped entries leave gaps rather than
    // shifting the later ones.
    GptEntry entry = DecodeGptEntry(bytes_of_entry, i + 1);
    if (entry.Used())
      array.used_entries.push_back(std::move(entry));
  }
}

GptCopy ReadCopy(const DiskContext& disk, uint64_t lba, bool primary) {
  GptCopy copy;
  copy.lba = lba;
  if (!SectorOnDisk(disk, lba)) {
    copy.read_error = ENXIO;
    return copy;
  }
  std::vector<uint8_t> sector(disk.logical_sector_size);
  const RawReadResult read = disk.ReadSectors(lba, sector);
  if (read.error_number != 0) {
    copy.read_error = read.error_number;
    return copy;
  }
  copy.header = DecodeGptHeader(sector);
  // Only the header size has to be sane here; a header with a bad CRC still gets its array read,
  // though the copy will not count as valid.
  if (copy.header && copy.header->header_size_ok)
    ReadArray(disk, *copy.header, primary, copy.array);
  return copy;
}

}  // namespace

bool SectorOnDisk(const DiskContext& disk, uint64_t lba) {
  return lba < disk.SectorCount();
}

bool GptCopy::HeaderValid() const {
  return header && header->header_size_ok && header->header_crc_ok && header->current_lba == lba;
}

// The pointer leads into this table, so it must not outlive it; it is null when neither header was
// valid.
const GptCopy* GptTable::Chosen() const {
  switch (source) {
    case GptSource::kPrimary:
      return &primary;
    case GptSource::kBackup:
      return &backup;
    case GptSource::kNone:
      break;
  }
  return nullptr;
}

GptTable ReadGptTable(const DiskContext& disk) {
  GptTable table;
  const uint64_t sectors = disk.SectorCount();
  table.primary = ReadCopy(disk, 1, true);
  // Guards the subtraction, which would wrap around on a disk of 0 sectors.
  uint64_t backup_lba = sectors > 0 ? sectors - 1 : 0;
  // The primary's pointer is used even if its CRC is bad. It must lie past LBA 1, or the primary
  // would be read again as its own backup.
  if (table.primary.header && SectorOnDisk(disk, table.primary.header->backup_lba) &&
      table.primary.header->backup_lba > 1) {
    backup_lba = table.primary.header->backup_lba;
    table.backup_at_alternate = true;
  }
  if (sectors > 2)
    table.backup = ReadCopy(disk, backup_lba, false);
  // Falls back to the last sector only when no header was decoded at the alternate place; one
  // found there with a bad CRC is kept.
  if (!table.backup.header && table.backup_at_alternate && backup_lba != sectors - 1) {
    table.backup = ReadCopy(disk, sectors - 1, false);
    table.backup_at_alternate = false;
  }
  // A copy with a good header and array wins over one with only a good header, so an intact backup
  // beats a primary whose array is damaged or too long to check. Within each rank the primary
  // comes first.
  if (table.primary.Valid()) {
    table.source = GptSource::kPrimary;
  } else if (table.backup.Valid()) {
    table.source = GptSource::kBackup;
  } else if (table.primary.HeaderValid()) {
    table.source = GptSource::kPrimary;
  } else if (table.backup.HeaderValid()) {
    table.source = GptSource::kBackup;
  }
  return table;
}

}  // namespace bootlens
