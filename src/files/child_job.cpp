// SPDX-License-Identifier: Apache-2.0
#include "files/child_job.h"

#include <algorithm>

#include "files/helper_location.h"
#include "files/isolated_child.h"

namespace bootlens {
namespace {

// Known runs in one kKnownUnreadable frame (20 bytes each).
constexpr size_t kRangesPerFrame = (kMaxFramePayload - 8) / 20;

// Paths a job may name, and their length: the caller's own, but the child trusts nothing.
constexpr uint32_t kMaxJobPaths = 1u << 16;

// Bits of the one status byte that ReadReplyStatus writes and ReadReadReply takes apart. They are
// separate powers of two so that they can combine: a failed open on a vanished disk gives 1 + 4 =
// 5.
enum ReplyFlags : uint8_t { kOpenFailed = 1, kSourceEnded = 2, kVanished = 4 };
// Bits of the job's flags byte, set in JobFrames and tested in ReadJob, so a new option needs a
// line in both. A recursive walk that copies content sends 1 + 4 = 5.
enum WalkFlags : uint8_t {
  kRecursive = 1,
  kWithRuns = 2,
  kCopyContent = 4,
  kIncludeDeleted = 8,
};

std::string Framed(FrameType type, const std::string& payload) {
  const std::array<char, 5> header = FrameHeader(type, static_cast<uint32_t>(payload.size()));
  return std::string(header.begin(), header.end()) + payload;
}

}  // namespace

// Copies the disk's description as it stands at this call, including whether it has already gone.
// The ledger's known runs have no field here; JobFrames takes them from the disk itself.
ChildJob JobFor(const DiskContext& disk, uint64_t start_lba, const VolumeWalkRequest& walk) {
  ChildJob job;
  job.start_lba = start_lba;
  job.walk = walk;
  job.location = disk.location;
  job.kind = disk.kind;
  job.logical_sector_size = disk.logical_sector_size;
  job.physical_sector_size = disk.physical_sector_size;
  job.size_bytes = disk.size_bytes;
  job.gone_error = disk.unreadable->GoneError();
  job.gone_at = disk.unreadable->GoneAt();
  return job;
}

std::shared_ptr<StartedChild> StartFilesHelper() {
  return StartedChild::Start(FilesHelperPath());
}

ChildLaunch LaunchFor(const DiskContext& disk, uint64_t start_lba, const VolumeWalkRequest& walk,
                      std::shared_ptr<StartedChild> started) {
  ChildLaunch launch;
  // Exactly one of the two is set: the child already started or, when the pointer is null, the
  // program to start.
  if (started)
    launch.started = std::move(started);
  else
    launch.program = FilesHelperPath();
  launch.job = JobFrames(disk, JobFor(disk, start_lba, walk));
  // Only the address is kept, so `disk` must outlive the launch.
  launch.disk = &disk;
  return launch;
}

std::string JobFrames(const DiskContext& disk, const ChildJob& job) {
  std::string frames;
  // A copy of the ledger, which the spans below point into; runs recorded after this call are not
  // in the frames.
  const std::vector<UnreadableRange> known = disk.unreadable->Ranges();
  // An empty ledger gives no frame at all, and one run more than kRangesPerFrame gives two, the
  // second holding a single run.
  for (size_t first = 0; first < known.size(); first += kRangesPerFrame) {
    const size_t end = std::min(known.size(), first + kRangesPerFrame);
    PayloadWriter out;
    WriteUnreadableRanges(out, std::span(known).subspan(first, end - first));
    frames += Framed(FrameType::kKnownUnreadable, out.bytes());
  }
  PayloadWriter out;
  // The fields carry no tags, so their order and widths here must stay the same as in ReadJob.
  out.U64(job.start_lba);
  out.U8((job.walk.recursive ? kRecursive : 0) | (job.walk.with_runs ? kWithRuns : 0) |
         (job.walk.copy_content ? kCopyContent : 0) |
         (job.walk.include_deleted ? kIncludeDeleted : 0));
  out.U32(static_cast<uint32_t>(job.walk.paths.size()));
  for (const std::string& path : job.walk.paths)
    out.Text(path);
  out.Text(job.location);
  out.U8(static_cast<uint8_t>(job.kind));
  out.U32(job.logical_sector_size);
  out.U32(job.physical_sector_size);
  out.U64(job.size_bytes);
  out.U32(static_cast<uint32_t>(job.gone_error));
  out.U64(job.gone_at);
  return frames + Framed(FrameType::kJob, out.bytes());
}

std::optional<ChildJob> ReadJob(std::span<const uint8_t> payload) {
  PayloadReader in(payload);
  ChildJob job;
  job.start_lba = in.U64();
  const uint8_t flags = in.U8();
  job.walk.recursive = flags & kRecursive;
  job.walk.with_runs = flags & kWithRuns;
  job.walk.copy_content = flags & kCopyContent;
  job.walk.include_deleted = flags & kIncludeDeleted;
  const uint32_t paths = in.U32();
  // Checked before the loop so that a false count cannot make it append paths the payload does not
  // hold. At four bytes or more a path, 40 bytes left allow 10 paths and refuse 11.
  if (paths > kMaxJobPaths || paths > in.left() / 4)
    return std::nullopt;
  // Drops any paths a default request starts with, leaving just those sent.
  job.walk.paths.clear();
  for (uint32_t i = 0; i < paths; ++i)
    job.walk.paths.push_back(in.Text());
  job.location = in.Text();
  const uint8_t kind = in.U8();
  // Rejects a number beyond the enum before the cast. This takes kScripted as the highest value,
  // so a kind added after it needs a new bound here.
  if (kind > static_cast<uint8_t>(DriveKind::kScripted))
    return std::nullopt;
  job.kind = static_cast<DriveKind>(kind);
  job.logical_sector_size = in.U32();
  job.physical_sector_size = in.U32();
  job.size_bytes = in.U64();
  job.gone_error = static_cast<int>(in.U32());
  job.gone_at = in.U64();
  // One test at the end covers all the reads above. The sector size matters because the walk
  // divides by it to turn bytes into sectors.
  if (in.failed() || !IsSupportedSectorSize(job.logical_sector_size))
    return std::nullopt;
  return job;
}

std::optional<std::vector<UnreadableRange>> ReadKnownUnreadable(std::span<const uint8_t> payload) {
  PayloadReader in(payload);
  return ReadUnreadableRanges(in);
}

std::string LimitsPayload(const FileIsolationLimits& limits) {
  PayloadWriter out;
  out.U32(limits.no_progress_seconds);
  out.U64(limits.memory_bytes);
  out.U32(limits.cpu_seconds);
  return out.bytes();
}

std::optional<FileIsolationLimits> ReadLimits(std::span<const uint8_t> payload) {
  PayloadReader in(payload);
  FileIsolationLimits limits;
  limits.no_progress_seconds = in.U32();
  limits.memory_bytes = in.U64();
  limits.cpu_seconds = in.U32();
  if (in.failed())
    return std::nullopt;
  return limits;
}

std::string ReadRequestPayload(const ReadRequest& request) {
  PayloadWriter out;
  out.U64(request.byte_offset);
  out.U32(request.length);
  out.U8(request.uncached ? 1 : 0);
  return out.bytes();
}

std::optional<ReadRequest> ReadReadRequest(std::span<const uint8_t> payload) {
  PayloadReader in(payload);
  ReadRequest request;
  request.byte_offset = in.U64();
  request.length = in.U32();
  request.uncached = in.U8() != 0;
  // The bound leaves room for the status in the same frame: kMaxChildRead is 64 bytes below the
  // largest payload, and the status takes 5.
  if (in.failed() || request.length > kMaxChildRead)
    return std::nullopt;
  return request;
}

// The count of bytes read is not sent; ReadReadReply gets it from what follows these 5 bytes.
std::string ReadReplyStatus(const RawReadResult& result, bool vanished) {
  PayloadWriter out;
  out.U32(static_cast<uint32_t>(result.error_number));
  out.U8((result.open_failed ? kOpenFailed : 0) | (result.source_ended ? kSourceEnded : 0) |
         (vanished ? kVanished : 0));
  return out.bytes();
}

std::optional<ReadReply> ReadReadReply(std::span<const uint8_t> payload) {
  PayloadReader in(payload);
  ReadReply reply;
  reply.result.error_number = static_cast<int>(in.U32());
  const uint8_t flags = in.U8();
  // Tested before the rest is taken, since an empty rest is a valid answer (nothing was read)
  // while a cut status is not.
  if (in.failed())
    return std::nullopt;
  reply.result.open_failed = flags & kOpenFailed;
  reply.result.source_ended = flags & kSourceEnded;
  reply.vanished = flags & kVanished;
  // The span owns nothing, so the buffer behind `payload` must stay alive and unchanged while the
  // reply is in use.
  reply.bytes = in.Rest();
  reply.result.bytes_read = static_cast<uint32_t>(reply.bytes.size());
  return reply;
}

}  // namespace bootlens
