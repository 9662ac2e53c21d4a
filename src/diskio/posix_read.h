#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "diskio/drive_source.h"

namespace bootlens {

// Positioned reads on `fd` until the destination is full, the source ends (ENODATA) or a read
// fails.
RawReadResult ReadFullyAt(int fd, uint64_t byte_offset, std::span<uint8_t> destination);

// One read-only open of `path`, one positioned read of the whole destination, one close.
RawReadResult ReadOnceAt(const std::string& path, uint64_t byte_offset,
                         std::span<uint8_t> destination);

// Opens `path` read-only and closes it again: 0 or the errno of the open.
int CheckOpenReadOnly(const std::string& path);

}  // namespace bootlens
