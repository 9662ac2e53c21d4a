// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "diskio/disk_context.h"

#include "files/file_listing.h"
#include "files/file_stream.h"
#include "files/started_child.h"

namespace bootlens {

// How a child process ended, from the parent's side.
struct ChildEnd {
  bool finished = false;   // it sent kDone and exited
  bool cancelled = false;  // the caller's flag, or the parent's frame handler, stopped it
  std::optional<std::string> stopped;  // "<activity> stopped: <why>" when it did not finish
};

// The program a listing or copy runs in, and what it is told.
struct ChildLaunch {
  std::string program;                 // FilesHelperPath() for the commands
  std::vector<std::string> arguments;  // after the program's own name
  std::string job;                     // frames sent after the limits (child_job.h)
  const DiskContext* disk = nullptr;   // answers the child's kReadRequest frames
  // The program already started (StartedChild::Start), or none: started here.
  std::shared_ptr<StartedChild> started;
};

// Starts launch.program with one end of a socket as file descriptor 3, sends it `limits` (a
// kLimits frame, which it applies to itself before it reads anything of the disk) and
// launch.job, answers its reads from launch.disk and passes every other frame to `on_frame`
// as it arrives; on_frame returns false to stop the child. The child is killed when it sends
// nothing for limits.no_progress_seconds, when `cancel` is set, or when a frame is malformed.
// `activity` starts the stop message ("listing", "copy"). The program is started, not forked
// from this process: whatever locks this process's other threads hold, the child has its own.
ChildEnd RunIsolated(const FileIsolationLimits& limits, const std::string& activity,
                     ChildLaunch launch,
                     const std::function<bool(const FrameReader::Frame&)>& on_frame,
                     const std::atomic<bool>* cancel);

// Child exit codes other than 0.
constexpr int kChildOutOfMemory = 3;
constexpr int kChildPipeClosed = 4;
constexpr int kChildLibraryMissing = 5;

}  // namespace bootlens
