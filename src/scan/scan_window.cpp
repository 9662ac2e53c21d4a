// SPDX-License-Identifier: Apache-2.0
#include "scan/scan_window.h"

#include <algorithm>

namespace bootlens {

const uint8_t* ScanWindow::Bytes(uint64_t offset, uint64_t length) const {
  if (offset < first_byte_ || length > bytes_.size() ||
      offset - first_byte_ > bytes_.size() - length)
    return nullptr;
  if (length > 0 && !unreadable_.empty()) {
    const uint64_t first_sector = offset / sector_size_;
    const uint64_t last_sector = (offset + length - 1) / sector_size_;
    // The runs are apart and in order, so the first one ending at or after the bytes' first
    // sector is the only one that can meet them.
    const auto bad = std::lower_bound(
        unreadable_.begin(), unreadable_.end(), first_sector,
        [](const UnreadableRange& range, uint64_t sector) { return range.last < sector; });
    if (bad != unreadable_.end() && bad->first <= last_sector)
      return nullptr;
  }
  return bytes_.data() + (offset - first_byte_);
}

}  // namespace bootlens
