// SPDX-License-Identifier: Apache-2.0
#include "files/isolated_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include "files/child_job.h"
#include "files/read_server.h"
#include "files/started_child.h"

namespace bootlens {
namespace {

// Writes bytes already cut into frames.
void SendAll(int fd, const std::string& bytes) {
  // send may take part of the bytes, hence the loop. An error just ends it: the caller learns how
  // the child ended from the socket and its exit status.
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = send(fd, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      return;
    written += static_cast<size_t>(count);
  }
}

// Both lookups return null for a number the C library does not know, so the number itself stands
// in. Signal 11 gives "signal SIGSEGV (Segmentation fault)".
std::string SignalText(int signal_number) {
  const char* name = sigabbrev_np(signal_number);
  const char* description = sigdescr_np(signal_number);
  std::string text = "signal ";
  text += name != nullptr ? std::string("SIG") + name : std::to_string(signal_number);
  if (description != nullptr)
    text += std::string(" (") + description + ")";
  return text;
}

// The shift drops a partial mebibyte; the default limit, 512ull << 20, gives "512 MiB".
std::string MebibytesText(uint64_t bytes) {
  return std::to_string(bytes >> 20) + " MiB";
}

// Why a child that did not send kDone ended.
std::string EndReason(int status, const FileIsolationLimits& limits) {
  if (WIFSIGNALED(status)) {
    const int signal_number = WTERMSIG(status);
    // SIGXCPU is what the kernel sends when a process passes its soft processor time limit, so it
    // is reported as the limit and not as a crash.
    if (signal_number == SIGXCPU)
      return "the processor time limit of " + std::to_string(limits.cpu_seconds) + " s was reached";
    std::string text = "the file-system library ended on " + SignalText(signal_number);
    // Running out of memory can surface as one of these signals instead of the exit code
    // kChildOutOfMemory, so the limit is named as a possible cause.
    if (signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGABRT)
      text += " (memory limit " + MebibytesText(limits.memory_bytes) + ")";
    return text;
  }
  if (WIFEXITED(status)) {
    switch (WEXITSTATUS(status)) {
      case kChildOutOfMemory:
        return "the memory limit of " + MebibytesText(limits.memory_bytes) + " was reached";
      case kChildLibraryMissing:
        return "the file-system library could not be loaded";
      default:
        return "the file-system process ended early (exit status " +
               std::to_string(WEXITSTATUS(status)) + ")";
    }
  }
  return "the file-system process ended early";
}

}  // namespace

ChildEnd RunIsolated(const FileIsolationLimits& limits, const std::string& activity,
                     ChildLaunch launch,
                     const std::function<bool(const FrameReader::Frame&)>& on_frame,
                     const std::atomic<bool>* cancel) {
  ChildEnd end;
  const std::shared_ptr<StartedChild> started =
      launch.started ? launch.started : StartedChild::Start(launch.program, launch.arguments);
  if (!started->started()) {
    end.stopped = activity + " stopped: " + started->failure();
    return end;
  }
  const pid_t child = started->pid();
  const int fd = started->fd();
  // The child reads all of this before it sends anything; a child that ended early shows as
  // such below.
  if (SendFrame(fd, FrameType::kLimits, LimitsPayload(limits)) && !launch.job.empty())
    SendAll(fd, launch.job);
  // Without a disk there is no server, and a kReadRequest then counts as malformed.
  std::optional<ReadServer> server;
  if (launch.disk != nullptr)
    server.emplace(*launch.disk);

  using Clock = std::chrono::steady_clock;
  // A steady clock, so that setting the system time neither triggers nor delays the time limit.
  auto last_progress = Clock::now();
  FrameReader reader;
  bool malformed = false;
  bool child_killed = false;
  // Only the first reason is kept, and an empty one sets no message. The child is killed here but
  // reaped after the loop, so its pid cannot pass to another process in between.
  auto stop_child = [&](std::string why) {
    if (!child_killed)
      kill(child, SIGKILL);
    child_killed = true;
    if (!end.stopped && !why.empty())
      end.stopped = activity + " stopped: " + why;
  };
  std::vector<uint8_t> chunk(1 << 16);
  while (true) {
    if (cancel != nullptr && cancel->load()) {
      end.cancelled = true;
      stop_child("cancelled");
      break;
    }
    pollfd waiting{fd, POLLIN, 0};
    // The 200 ms wait bounds how long a silent child delays the look at `cancel` and at the time
    // limit. With a limit of 30 s, silence is noticed at about 30.2 s at the latest.
    const int ready = poll(&waiting, 1, 200);
    if (ready < 0 && errno != EINTR)
      break;
    if (ready <= 0) {
      if (Clock::now() - last_progress > std::chrono::seconds(limits.no_progress_seconds)) {
        stop_child("nothing new for " + std::to_string(limits.no_progress_seconds) +
                   " s (the time limit)");
        break;
      }
      continue;
    }
    const ssize_t count = read(fd, chunk.data(), chunk.size());
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      break;  // the child closed its socket: it ended
    reader.Append(std::span(chunk.data(), static_cast<size_t>(count)));
    bool keep_going = true;
    std::vector<FrameReader::Frame> frames;
    while (auto frame = reader.Next())
      frames.push_back(std::move(*frame));
    // Only whole frames count as progress: a child that sends a few bytes of a frame now and then
    // is still stopped.
    if (!frames.empty())
      last_progress = Clock::now();
    // The child waits for the answer to its read: it goes out before the frames that came
    // ahead of the request are handled, so that the child goes on meanwhile.
    for (const FrameReader::Frame& frame : frames) {
      if (frame.type == FrameType::kReadRequest && (!server || !server->Answer(frame.payload, fd)))
        malformed = true;
    }
    for (const FrameReader::Frame& frame : frames) {
      // One bad request keeps this whole batch from on_frame. Frames ahead of a broken header are
      // still delivered, as reader.broken() is looked at after this loop.
      if (malformed || frame.type == FrameType::kReadRequest)
        continue;
      // kDone does not end the loop and is passed on like other frames; reading goes on until the
      // child closes its socket.
      if (frame.type == FrameType::kDone)
        end.finished = true;
      if (!on_frame(frame)) {
        keep_going = false;
        break;
      }
      // The time a frame took here (a copy of a large file) is not the child's silence.
      last_progress = Clock::now();
    }
    if (reader.broken() || malformed) {
      stop_child("the file-system process sent a malformed record");
      break;
    }
    // A stop by the handler is marked as cancelled but leaves `stopped` empty, since the handler
    // knows its own reason.
    if (!keep_going) {
      end.cancelled = true;
      stop_child("");
      break;
    }
  }
  // Closes the socket before waiting, so a child still blocked on it is released.
  const int status = started->Reap();
  // A child that simply went away has no reason yet; its wait status supplies one.
  if (!end.finished && !end.stopped && !end.cancelled)
    end.stopped = activity + " stopped: " + EndReason(status, limits);
  // kDone followed by a bad exit is reported too: with exit status 3 after kDone, `finished` stays
  // true and `stopped` names the memory limit. A child killed here is left out, since its SIGKILL
  // status says nothing of its own.
  if (end.finished && !(WIFEXITED(status) && WEXITSTATUS(status) == 0) && !child_killed)
    end.stopped = activity + " stopped: " + EndReason(status, limits);
  return end;
}

}  // namespace bootlens
