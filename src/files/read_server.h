// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "diskio/disk_context.h"
#include "files/aligned_buffer.h"

namespace bootlens {

// The parent's side of the child's reads: each kReadRequest is answered from the disk's own
// source as it stands, with its errno. The child's disk context retries a failed read sector by
// sector and keeps its ledger, as the parent's would; what it finds comes back as kUnreadable.
class ReadServer {
 public:
  explicit ReadServer(const DiskContext& disk) : disk_(disk) {}

  // Answers a kReadRequest payload with a kReadReply frame on `fd`; false when the request is
  // malformed.
  bool Answer(std::span<const uint8_t> request, int fd);

 private:
  const DiskContext& disk_;
  std::unique_ptr<ReadSession> session_;
  std::unique_ptr<ReadSession> uncached_;
  AlignedBuffer buffer_;
};

}  // namespace bootlens
