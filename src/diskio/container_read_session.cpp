// SPDX-License-Identifier: Apache-2.0
#include "diskio/container_read_session.h"

#include <algorithm>
#include <cerrno>

namespace bootlens {

// Clamps each read to the disk's size, refuses ranges the allocation table marks missing before
// the library sees them, and takes the rest from the image opened at construction.
RawReadResult ContainerReadSession::ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) {
  if (opening_.image == nullptr)
    return RawReadResult{opening_.error_number, 0, true};
  const uint64_t size = opening_.image->MediaSize();
  // A start at or past the end gives 0, because the unsigned subtraction would wrap to a huge
  // count.
  const uint64_t available = byte_offset >= size ? 0 : size - byte_offset;
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(destination.size(), available));
  if (wanted > 0) {
    if (allocation_ != nullptr && Overlaps(allocation_->missing, byte_offset, byte_offset + wanted))
      return RawReadResult{EIO, 0};
    // Whatever a library leaves unwritten must not pass for the disk's bytes.
    std::fill(destination.begin(), destination.end(), 0);
    if (const int error = opening_.image->ReadAt(byte_offset, destination.first(wanted));
        error != 0)
      return RawReadResult{error, 0};
  }
  // On a 1000-byte disk, 512 bytes asked at 768 give 232 and ENODATA.
  if (wanted < destination.size())
    return RawReadResult{ENODATA, static_cast<uint32_t>(wanted), false, true};
  return RawReadResult{0, static_cast<uint32_t>(wanted)};
}

}  // namespace bootlens
