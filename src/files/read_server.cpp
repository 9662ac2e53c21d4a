// SPDX-License-Identifier: Apache-2.0
#include "files/read_server.h"

#include <cerrno>

#include "files/child_job.h"

namespace bootlens {

std::optional<std::string> ReadServer::Answer(std::span<const uint8_t> payload) {
  const std::optional<ReadRequest> request = ReadReadRequest(payload);
  if (!request)
    return std::nullopt;
  buffer_.resize(request->length);
  RawReadResult result;
  if (disk_.source == nullptr) {
    result.error_number = ENODEV;
  } else if (request->uncached) {
    if (!uncached_)
      uncached_ = disk_.source->OpenUncachedSession(disk_.logical_sector_size);
    result = uncached_->ReadAt(request->byte_offset, buffer_);
  } else {
    if (!session_)
      session_ = disk_.source->OpenReadSession();
    result = session_->ReadAt(request->byte_offset, buffer_);
  }
  const bool vanished =
      result.error_number != 0 && disk_.source != nullptr && disk_.source->Vanished();
  return ReadReplyPayload(result, vanished, buffer_);
}

}  // namespace bootlens
