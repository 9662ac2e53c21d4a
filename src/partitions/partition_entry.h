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

// A 16-byte MBR/EBR partition entry, read in place: a reference into the sector buffer that
// holds it, valid as long as that buffer is.
class TPartitionEntry {
 public:
  explicit TPartitionEntry(const uint8_t* bytes) : bytes_(bytes) {}

  uint8_t bBootFlag() const { return bytes_[0]; }
  uint8_t bHead() const { return bytes_[1]; }
  uint16_t wSectCyl() const { return ReadLe16(bytes_ + 2); }
  uint8_t PartitionType() const { return bytes_[4]; }
  uint8_t bEndHead() const { return bytes_[5]; }
  uint16_t wEndSectCyl() const { return ReadLe16(bytes_ + 6); }
  uint32_t dLbaStart() const { return ReadLe32(bytes_ + 8); }
  uint32_t dLbaSize() const { return ReadLe32(bytes_ + 12); }

  const uint8_t* bytes() const { return bytes_; }

 private:
  const uint8_t* bytes_;
};

using PartitionEntries = std::array<TPartitionEntry, 4>;

// The four entries of a sector buffer, at offsets 446, 462, 478 and 494.
inline PartitionEntries GetPartitionEntries(const SectorBuffer& sector) {
  const uint8_t* table = sector.data() + kPartitionTableOffset;
  return {TPartitionEntry(table), TPartitionEntry(table + 16), TPartitionEntry(table + 32),
          TPartitionEntry(table + 48)};
}

}  // namespace bootlens
