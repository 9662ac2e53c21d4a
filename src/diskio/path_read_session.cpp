// SPDX-License-Identifier: Apache-2.0
#include "diskio/path_read_session.h"

#include "diskio/posix_read.h"

namespace bootlens {

PathReadSession::PathReadSession(const std::string& path) : fd_(OpenDiskReadOnly(path)) {}

RawReadResult PathReadSession::ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) {
  if (!fd_.valid())
    return RawReadResult{fd_.open_error(), 0, true};
  return ReadFullyAt(fd_.get(), byte_offset, destination);
}

}  // namespace bootlens
