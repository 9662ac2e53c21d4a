// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "diskio/sector_buffer.h"

namespace bootlens {

// Outcome of one sector read. ErrorCode: 0 success, -1 arguments rejected before any device
// access, otherwise the system error code of the failed open or read.
struct TSectorReadResult {
  int32_t ErrorCode = 0;
  uint32_t BytesRead = 0;
};

// Reads one 512-byte sector of drive `drive_number` of the active catalogue at LBA `lba`
// (byte offset sector_size * lba) into `buffer`. Each call opens the drive read-only, reads
// and closes it. Throws std::overflow_error when the byte offset does not fit 64 bits.
void ReadSectorLBA(SectorBuffer& buffer, int32_t drive_number, uint16_t sector_size, int64_t lba,
                   TSectorReadResult& result);

}  // namespace bootlens
