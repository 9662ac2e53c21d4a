// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "diskio/disk_context.h"
#include "files/file_listing.h"
#include "files/file_stream.h"
#include "files/walk_request.h"

namespace bootlens {

// What the parent tells the file level's child process: where the file system starts, what to
// walk, and the disk as far as the child needs to know it. The child reads nothing itself:
// every read is a kReadRequest the parent answers from its own source.
struct ChildJob {
  uint64_t start_lba = 0;
  VolumeWalkRequest walk;
  std::string location;  // names the disk in the child's messages
  DriveKind kind = DriveKind::kImageFile;
  uint32_t logical_sector_size = 512;
  uint32_t physical_sector_size = 512;
  uint64_t size_bytes = 0;
  int gone_error = 0;  // the disk went away before the child started
  uint64_t gone_at = 0;
};

ChildJob JobFor(const DiskContext& disk, uint64_t start_lba, const VolumeWalkRequest& walk);

// The frames the parent sends after the limits: the ledger's known runs (in pieces that fit a
// frame), then the job.
std::string JobFrames(const DiskContext& disk, const ChildJob& job);

// The launch of bootlens-files for `walk` of the file system at `start_lba` of `disk`, in
// `started` when the caller started it ahead (StartFilesHelper).
struct ChildLaunch;
class StartedChild;
ChildLaunch LaunchFor(const DiskContext& disk, uint64_t start_lba, const VolumeWalkRequest& walk,
                      std::shared_ptr<StartedChild> started);

// Starts bootlens-files before its job is known: it loads its library meanwhile.
std::shared_ptr<StartedChild> StartFilesHelper();

std::string LimitsPayload(const FileIsolationLimits& limits);
std::optional<FileIsolationLimits> ReadLimits(std::span<const uint8_t> payload);
std::optional<ChildJob> ReadJob(std::span<const uint8_t> payload);
// The runs of a kKnownUnreadable frame; nullopt when it is malformed.
std::optional<std::vector<UnreadableRange>> ReadKnownUnreadable(std::span<const uint8_t> payload);

// A read the child asks for, and its answer: the bytes that were read (at most `length`), the
// errno, and whether the disk has gone.
struct ReadRequest {
  uint64_t byte_offset = 0;
  uint32_t length = 0;
  bool uncached = false;  // one sector, past the system's cache where the source can
};

// The largest read a child may ask for: a frame of the answer must hold it.
constexpr uint32_t kMaxChildRead = kMaxFramePayload - 64;

std::string ReadRequestPayload(const ReadRequest& request);
std::optional<ReadRequest> ReadReadRequest(std::span<const uint8_t> payload);

struct ReadReply {
  RawReadResult result;
  bool vanished = false;
  std::span<const uint8_t> bytes;  // result.bytes_read of them
};

// The answer's status; the bytes read follow it in the frame.
std::string ReadReplyStatus(const RawReadResult& result, bool vanished);
std::optional<ReadReply> ReadReadReply(std::span<const uint8_t> payload);

}  // namespace bootlens
