// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>

#include "diskio/unreadable_sectors.h"

namespace bootlens {

// The bytes of the disk the search holds at one time: a run read in order, with the sectors
// of it that could not be read. Recognisers ask it for bytes by disk offset and get nothing
// for bytes it does not hold or that lie in a bad sector, so a zeroed sector is never decoded.
class ScanWindow {
 public:
  ScanWindow(std::span<const uint8_t> bytes, uint64_t first_byte, uint32_t sector_size,
             std::span<const UnreadableRange> unreadable = {})
      : bytes_(bytes),
        first_byte_(first_byte),
        sector_size_(sector_size),
        unreadable_(unreadable) {}

  // The `length` bytes at disk offset `offset`, or nullptr.
  const uint8_t* Bytes(uint64_t offset, uint64_t length) const;

  uint64_t FirstByte() const { return first_byte_; }
  uint64_t EndByte() const { return first_byte_ + bytes_.size(); }
  uint32_t SectorSize() const { return sector_size_; }

 private:
  std::span<const uint8_t> bytes_;
  uint64_t first_byte_ = 0;
  uint32_t sector_size_ = 512;
  std::span<const UnreadableRange> unreadable_;  // sorted, apart
};

}  // namespace bootlens
