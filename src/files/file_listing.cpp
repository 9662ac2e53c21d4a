// SPDX-License-Identifier: Apache-2.0
#include "files/file_listing.h"

#include "files/child_job.h"
#include "files/child_results.h"
#include "files/isolated_child.h"

namespace bootlens {

// Lists entries of one file system by running the walk in an isolated child and passing its frames
// to the caller's sink. The request becomes a VolumeWalkRequest, and RunIsolated() hands each
// frame to on_frame, which decodes it, counts entries and fills the outcome. Unreadable sectors go
// into the disk's shared ledger instead of the sink. How the child ended is added once the run is
// over.
FileLevelOutcome ListFiles(const DiskContext& disk, uint64_t start_lba,
                           const FileListRequest& request, FileListSink& sink,
                           const std::atomic<bool>* cancel) {
  FileLevelOutcome outcome;
  VolumeWalkRequest walk;
  walk.paths = {request.path};
  walk.recursive = request.recursive;
  walk.with_runs = request.with_runs;
  auto on_frame = [&](const FrameReader::Frame& frame) {
    PayloadReader in(frame.payload);
    switch (frame.type) {
      case FrameType::kVolume:
        if (auto volume = ReadVolume(in)) {
          outcome.opened = true;
          sink.OnVolume(*volume);
        }
        break;
      case FrameType::kOpenFailed:
        outcome.open_error = OpenFailureText(disk, start_lba, in.Text());
        break;
      case FrameType::kEntry:
        if (auto entry = ReadEntry(in)) {
          ++outcome.entries;
          sink.OnEntry(*entry);
        }
        break;
      case FrameType::kError:
        sink.OnError(in.Text());
        break;
      case FrameType::kUnreadable:
        MergeUnreadable(disk, frame.payload);
        break;
      default:
        break;
    }
    return true;
  };
  const ChildEnd end =
      RunIsolated(request.limits, "listing",
                  LaunchFor(disk, start_lba, walk, request.started_child), on_frame, cancel);
  outcome.cancelled = end.cancelled;
  outcome.stopped = end.stopped;
  // Without a volume or an open failure from the child, the reason it stopped serves as the open
  // error.
  if (!outcome.opened && outcome.open_error.empty())
    outcome.open_error = OpenFailureText(disk, start_lba, end.stopped.value_or("no reason given"));
  return outcome;
}

}  // namespace bootlens
