// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>

#include "diskio/little_endian.h"
#include "diskio/sector_buffer.h"

namespace bootlens {

// Offsets of the four 16-byte partition entries of an MBR or EBR and of its boot signature.
constexpr size_t kPartitionTableOffset = 446;
constexpr size_t kPartitionEntryBytes = 16;
constexpr size_t kBootSignatureOffset = 510;
// The one type of a protective MBR's entry, which says the disk's partitions are a GPT's.
constexpr uint8_t kProtectiveMbrType = 0xEE;

// The types of an extended partition whose first sector starts a chain of extended boot
// records: CHS (05h), LBA (0Fh) and Linux's (85h).
constexpr bool IsExtendedPartitionType(uint8_t type) {
  return type == 0x05 || type == 0x0F || type == 0x85;
}

// A 16-byte MBR/EBR partition entry, decoded once from the bytes that hold it into a plain
// record; the accessors keep the entry's on-disk field names.
class TPartitionEntry {
 public:
  TPartitionEntry() = default;
  explicit TPartitionEntry(const uint8_t* bytes)
      : boot_flag_(bytes[0]),
        head_(bytes[1]),
        sect_cyl_(ReadLe16(bytes + 2)),
        type_(bytes[4]),
        end_head_(bytes[5]),
        end_sect_cyl_(ReadLe16(bytes + 6)),
        lba_start_(ReadLe32(bytes + 8)),
        lba_size_(ReadLe32(bytes + 12)) {}

  uint8_t bBootFlag() const { return boot_flag_; }
  uint8_t bHead() const { return head_; }
  uint16_t wSectCyl() const { return sect_cyl_; }
  uint8_t PartitionType() const { return type_; }
  uint8_t bEndHead() const { return end_head_; }
  uint16_t wEndSectCyl() const { return end_sect_cyl_; }
  uint32_t dLbaStart() const { return lba_start_; }
  uint32_t dLbaSize() const { return lba_size_; }

 private:
  uint8_t boot_flag_ = 0;
  uint8_t head_ = 0;
  uint16_t sect_cyl_ = 0;
  uint8_t type_ = 0;
  uint8_t end_head_ = 0;
  uint16_t end_sect_cyl_ = 0;
  uint32_t lba_start_ = 0;
  uint32_t lba_size_ = 0;
};

using PartitionEntries = std::array<TPartitionEntry, 4>;

// The four entries of a sector buffer, at offsets 446, 462, 478 and 494.
inline PartitionEntries GetPartitionEntries(const SectorBuffer& sector) {
  const uint8_t* table = sector.data() + kPartitionTableOffset;
  return {TPartitionEntry(table), TPartitionEntry(table + 16), TPartitionEntry(table + 32),
          TPartitionEntry(table + 48)};
}

}  // namespace bootlens
