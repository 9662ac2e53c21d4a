// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "files/file_stream.h"

namespace bootlens {

// The child's end of the socket to its parent: frames out, and the parent's frames in (its
// limits and job first, then the answers to reads). One request at a time, so an answer is
// always the next frame. Frames out are gathered and sent together: before each request, when
// enough have gathered, after a short while, and at the end; a listing of a few hundred
// entries then wakes its parent a few times, not once an entry.
class ParentChannel {
 public:
  explicit ParentChannel(int fd) : fd_(fd) {}
  int fd() const { return fd_; }

  // Queues a frame; false when the parent has gone.
  bool Send(FrameType type, const std::string& payload);
  // Sends what is queued; false when the parent has gone.
  bool Flush();

  // The next frame from the parent; nullopt when it closed the socket or sent garbage.
  std::optional<FrameReader::Frame> Receive();

 private:
  int fd_;
  FrameReader reader_;
  std::vector<uint8_t> chunk_;  // kept: a listing receives hundreds of answers
  std::string pending_;
  uint32_t since_clock_ = 0;
  std::chrono::steady_clock::time_point last_flush_ = std::chrono::steady_clock::now();
};

// Where the child finds its socket: the parent places it there before the program starts.
constexpr int kChildSocketFd = 3;

}  // namespace bootlens
