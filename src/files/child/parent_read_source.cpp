// SPDX-License-Identifier: Apache-2.0
#include "files/child/parent_read_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/isolated_child.h"

namespace bootlens {
namespace {

// Turns reads of the disk into request and reply frames on the channel to the parent. ReadAt and
// the uncached session both end in ParentReadSource::Read and differ only in the flag the request
// carries. ParentServedDisk wraps such a source in a DiskContext, whose ledger is filled before
// the first read. The channel must outlive the source, and the source its sessions, since each is
// held by reference.
class UncachedSession : public ReadSession {
 public:
  explicit UncachedSession(const ParentReadSource& source) : source_(source) {}
  RawReadResult ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) override {
    return source_.Read(byte_offset, destination, true);
  }

 private:
  const ParentReadSource& source_;
};

}  // namespace

ParentReadSource::ParentReadSource(ParentChannel& channel, const ChildJob& job)
    : channel_(channel), location_(job.location), kind_(job.kind), size_bytes_(job.size_bytes) {}

RawReadResult ParentReadSource::ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) const {
  return Read(byte_offset, destination, false);
}

std::unique_ptr<ReadSession> ParentReadSource::OpenUncachedSession(uint32_t) const {
  return std::make_unique<UncachedSession>(*this);
}

RawReadResult ParentReadSource::Read(uint64_t byte_offset, std::span<uint8_t> destination,
                                     bool uncached) const {
  RawReadResult total;
  // Pieces that fit a frame; the parent's answer to each follows its request.
  while (total.bytes_read < destination.size()) {
    const size_t done = total.bytes_read;
    const auto length =
        static_cast<uint32_t>(std::min<size_t>(destination.size() - done, kMaxChildRead));
    const ReadRequest request{byte_offset + done, length, uncached};
    // Send may only queue the frame, so without the flush both ends could wait for each other. A
    // lost parent ends the process here, not as a read error.
    if (!channel_.Send(FrameType::kReadRequest, ReadRequestPayload(request)) || !channel_.Flush())
      _exit(kChildPipeClosed);
    const std::optional<FrameReader::Frame> frame = channel_.Receive();
    if (!frame || frame->type != FrameType::kReadReply)
      _exit(kChildPipeClosed);
    const std::optional<ReadReply> reply = ReadReadReply(frame->payload);
    // A reply longer than the request would overrun `destination` in the copy below.
    if (!reply || reply->bytes.size() > length)
      _exit(kChildPipeClosed);
    std::memcpy(destination.data() + done, reply->bytes.data(), reply->bytes.size());
    total.bytes_read += static_cast<uint32_t>(reply->bytes.size());
    // A short reply counts as a failure even without an error number: 512 bytes for a request of
    // 4096 give bytes_read 512 and EIO. Bytes already copied stay counted.
    if (reply->result.error_number != 0 || reply->bytes.size() < length) {
      total.error_number = reply->result.error_number != 0 ? reply->result.error_number : EIO;
      total.open_failed = reply->result.open_failed;
      total.source_ended = reply->result.source_ended;
      // Only a failed or short reply updates this; a full one leaves the last value.
      vanished_ = reply->vanished;
      return total;
    }
  }
  return total;
}

DiskContext ParentServedDisk(ParentChannel& channel, const ChildJob& job,
                             const std::vector<UnreadableRange>& known) {
  DiskContext disk;
  disk.source = std::make_shared<ParentReadSource>(channel, job);
  disk.location = job.location;
  disk.kind = job.kind;
  disk.logical_sector_size = job.logical_sector_size;
  disk.physical_sector_size = job.physical_sector_size;
  disk.size_bytes = job.size_bytes;
  for (const UnreadableRange& range : known)
    disk.unreadable->AddRun(range.first, range.last, range.error_number);
  // Zero means the job reports no lost disk.
  if (job.gone_error != 0)
    disk.unreadable->MarkGone(job.gone_error, job.gone_at);
  return disk;
}

}  // namespace bootlens
