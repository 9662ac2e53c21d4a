// SPDX-License-Identifier: Apache-2.0
#include "files/child/parent_channel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace bootlens {
namespace {

// Bytes gathered before they are sent, and the longest a frame waits.
constexpr size_t kGatherBytes = 256 << 10;
constexpr auto kGatherTime = std::chrono::milliseconds(50);

}  // namespace

bool ParentChannel::Send(FrameType type, const std::string& payload) {
  const std::array<char, 5> header = FrameHeader(type, static_cast<uint32_t>(payload.size()));
  pending_.append(header.data(), header.size());
  pending_ += payload;
  // The clock is asked every few frames only: a listing sends a million of them.
  if (pending_.size() >= kGatherBytes ||
      (++since_clock_ % 64 == 0 && std::chrono::steady_clock::now() - last_flush_ >= kGatherTime))
    return Flush();
  return true;
}

bool ParentChannel::Flush() {
  last_flush_ = std::chrono::steady_clock::now();
  size_t written = 0;
  while (written < pending_.size()) {
    const ssize_t count =
        send(fd_, pending_.data() + written, pending_.size() - written, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      return false;
    written += static_cast<size_t>(count);
  }
  pending_.clear();
  return true;
}

std::optional<FrameReader::Frame> ParentChannel::Receive() {
  if (chunk_.empty())
    chunk_.resize(1 << 17);
  while (true) {
    if (auto frame = reader_.Next())
      return frame;
    if (reader_.broken())
      return std::nullopt;
    const ssize_t count = read(fd_, chunk_.data(), chunk_.size());
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      return std::nullopt;
    reader_.Append(std::span(chunk_.data(), static_cast<size_t>(count)));
  }
}

}  // namespace bootlens
