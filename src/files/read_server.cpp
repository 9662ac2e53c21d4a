// SPDX-License-Identifier: Apache-2.0
#include "files/read_server.h"

#include <algorithm>
#include <cerrno>

#include "files/child_job.h"

namespace bootlens {

// Decodes one read request, reads the disk through a cached or uncached session, and sends the
// status and the bytes back in one frame. Each session is opened at its first use and kept with
// the buffer for later requests.
bool ReadServer::Answer(std::span<const uint8_t> payload, int fd) {
  const std::optional<ReadRequest> request = ReadReadRequest(payload);
  if (!request)
    return false;
  const std::span<uint8_t> buffer = buffer_.Bytes(request->length);
  RawReadResult result;
  if (disk_.source == nullptr) {
    result.error_number = ENODEV;
  } else if (request->uncached) {
    if (!uncached_)
      uncached_ = disk_.source->OpenUncachedSession(disk_.logical_sector_size);
    result = uncached_->ReadAt(request->byte_offset, buffer);
  } else {
    if (!session_)
      session_ = disk_.source->OpenReadSession();
    result = session_->ReadAt(request->byte_offset, buffer);
  }
  const bool vanished =
      result.error_number != 0 && disk_.source != nullptr && disk_.source->Vanished();
  const std::string status = ReadReplyStatus(result, vanished);
  // The result of the send is ignored, as false is reserved for a malformed request. The min keeps
  // first() within the buffer.
  SendFrame(
      fd, FrameType::kReadReply,
      std::span(reinterpret_cast<const uint8_t*>(status.data()), status.size()),
      std::span<const uint8_t>(buffer).first(std::min<size_t>(buffer.size(), result.bytes_read)));
  return true;
}

}  // namespace bootlens
