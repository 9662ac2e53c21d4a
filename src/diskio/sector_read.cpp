// SPDX-License-Identifier: Apache-2.0
#include "diskio/sector_read.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "diskio/drive_catalogue.h"
#include "diskio/salvaging_read.h"
#include "diskio/system_error.h"

namespace bootlens {

void ReadSectorLBA(SectorBuffer& buffer, int32_t drive_number, uint16_t sector_size, int64_t lba,
                   TSectorReadResult& result) {
  result = TSectorReadResult{};
  if (drive_number < 0 || drive_number > 255 || lba < 0) {
    result.ErrorCode = -1;
    return;
  }
  const auto drive = ActiveCatalogue().Find(drive_number);
  if (drive == nullptr) {
    result.ErrorCode = SystemErrorFromErrno(ENOENT);
    return;
  }
  int64_t byte_offset = 0;
  if (__builtin_mul_overflow(static_cast<int64_t>(sector_size), lba, &byte_offset)) {
    throw std::overflow_error("sector offset overflows 64 bits");
  }
  // A bad sector in the same cache page must not fail this one: the read is retried past the
  // cache before it counts as failed.
  UnreadableSectors unreadable;
  SectorBuffer read{};
  const RawReadResult raw =
      ReadSectorsSalvaging(*drive, nullptr, sector_size, static_cast<uint64_t>(lba),
                           static_cast<uint64_t>(byte_offset), read, unreadable);
  // Only what arrived is delivered: a failed sector leaves the caller's bytes as they were.
  std::copy_n(read.begin(), std::min<size_t>(raw.bytes_read, read.size()), buffer.begin());
  result.BytesRead = raw.bytes_read;
  result.ErrorCode = SystemErrorFromErrno(raw.error_number);
}

}  // namespace bootlens
