// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>

#include "diskio/drive_source.h"
#include "diskio/unreadable_sectors.h"

namespace bootlens {

// Whether a failed read says the drive itself is no longer there.
bool IsDriveGoneError(int error_number);

// Reads the sectors of `sector_size` bytes that cover `destination`, starting at sector `lba`
// (byte offset `byte_offset`), so that a bad sector costs only itself:
// - a read that fails on the medium is retried sector by sector through the source's uncached
//   session; the sectors that read are delivered, each that fails is zeroed and entered in
//   `ledger` with its errno;
// - a sector the ledger already knows as bad is not read again;
// - a drive that vanished (gone errno, failed open after a good read, or the source says so
//   after a failure) is marked gone in the ledger and no further read is sent to it.
// The result is the first failure's errno, with bytes_read the bytes before the first sector
// that failed; the caller must not take the rest of the destination for data unless it asks
// the ledger which sectors failed. `session` may be null: reads then go through the source.
RawReadResult ReadSectorsSalvaging(const DriveSource& source, ReadSession* session,
                                   uint32_t sector_size, uint64_t lba, uint64_t byte_offset,
                                   std::span<uint8_t> destination, UnreadableSectors& ledger);

}  // namespace bootlens
