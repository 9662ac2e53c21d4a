// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "files/file_listing.h"
#include "files/file_stream.h"

namespace bootlens {

// How a child process ended, from the parent's side.
struct ChildEnd {
  bool finished = false;   // it sent kDone and exited
  bool cancelled = false;  // the caller's flag, or the parent's frame handler, stopped it
  std::optional<std::string> stopped;  // "<activity> stopped: <why>" when it did not finish
};

// Runs `work` in a forked child with `limits` (address space, processor time), handing it the
// write end of a pipe. The parent passes each frame to `on_frame` as it arrives; on_frame
// returns false to stop the child. The child is killed when it sends nothing for
// limits.no_progress_seconds, when `cancel` is set, or when a frame is malformed. `activity`
// starts the stop message ("listing", "copy").
ChildEnd RunIsolated(const FileIsolationLimits& limits, const std::string& activity,
                     const std::function<void(int fd)>& work,
                     const std::function<bool(const FrameReader::Frame&)>& on_frame,
                     const std::atomic<bool>* cancel);

// Child exit codes other than 0.
constexpr int kChildOutOfMemory = 3;
constexpr int kChildPipeClosed = 4;
constexpr int kChildLibraryMissing = 5;

}  // namespace bootlens
