// SPDX-License-Identifier: Apache-2.0
#include "scan/structure_recognisers.h"

namespace bootlens {

// The builtin tests the whole product, so a huge count read from the disk gives UINT64_MAX instead
// of wrapping to a small, believable size.
uint64_t SaturatingProduct(uint64_t count, uint64_t unit) {
  uint64_t product = 0;
  return __builtin_mul_overflow(count, unit, &product) ? UINT64_MAX : product;
}

uint64_t SectorsOfBytes(uint64_t bytes, uint32_t sector_size) {
  // Adding before dividing could wrap; 1025 bytes in 512-byte sectors give 2 + 1.
  return bytes / sector_size + (bytes % sector_size != 0 ? 1 : 0);
}

void RecogniseStructuresAt(const ScanWindow& window, uint64_t offset,
                           std::vector<ScannedStructure>& found) {
  RecogniseBootSectors(window, offset, found);
  RecogniseSuperblocks(window, offset, found);
  RecogniseTables(window, offset, found);
}

}  // namespace bootlens
