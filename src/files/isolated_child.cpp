// SPDX-License-Identifier: Apache-2.0
#include "files/isolated_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

namespace bootlens {
namespace {

// Bytes of address space the process maps now: the child's limit is counted on top of it,
// since it inherits every mapping of its parent (a window maps far more than a report).
uint64_t MappedBytes() {
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr)
    return 0;
  unsigned long long pages = 0;
  const int fields = std::fscanf(statm, "%llu", &pages);
  std::fclose(statm);
  return fields == 1 ? pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

void LimitChild(const FileIsolationLimits& limits) {
  const rlimit memory{MappedBytes() + limits.memory_bytes, MappedBytes() + limits.memory_bytes};
  setrlimit(RLIMIT_AS, &memory);
  rlimit processor{};
  getrlimit(RLIMIT_CPU, &processor);
  processor.rlim_cur = limits.cpu_seconds;
  if (processor.rlim_max != RLIM_INFINITY && processor.rlim_max < processor.rlim_cur)
    processor.rlim_cur = processor.rlim_max;
  setrlimit(RLIMIT_CPU, &processor);
  // A core dump of a library that fell over on a hostile volume helps nobody.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
}

std::string SignalText(int signal_number) {
  const char* name = sigabbrev_np(signal_number);
  const char* description = sigdescr_np(signal_number);
  std::string text = "signal ";
  text += name != nullptr ? std::string("SIG") + name : std::to_string(signal_number);
  if (description != nullptr)
    text += std::string(" (") + description + ")";
  return text;
}

std::string MebibytesText(uint64_t bytes) {
  return std::to_string(bytes >> 20) + " MiB";
}

// Why a child that did not send kDone ended.
std::string EndReason(int status, const FileIsolationLimits& limits) {
  if (WIFSIGNALED(status)) {
    const int signal_number = WTERMSIG(status);
    if (signal_number == SIGXCPU)
      return "the processor time limit of " + std::to_string(limits.cpu_seconds) + " s was reached";
    std::string text = "the file-system library ended on " + SignalText(signal_number);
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
                     const std::function<void(int fd)>& work,
                     const std::function<bool(const FrameReader::Frame&)>& on_frame,
                     const std::atomic<bool>* cancel) {
  ChildEnd end;
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    end.stopped = activity + " stopped: no pipe to a child process (" + std::strerror(errno) + ")";
    return end;
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    end.stopped = activity + " stopped: no child process (" + std::strerror(errno) + ")";
    return end;
  }
  if (child == 0) {
    close(pipe_fds[0]);
    signal(SIGPIPE, SIG_IGN);
    LimitChild(limits);
    try {
      work(pipe_fds[1]);
    } catch (const std::bad_alloc&) {
      _exit(kChildOutOfMemory);
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  close(pipe_fds[1]);
  const int fd = pipe_fds[0];

  using Clock = std::chrono::steady_clock;
  auto last_progress = Clock::now();
  FrameReader reader;
  bool child_killed = false;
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
      break;  // the child closed the pipe: it ended
    reader.Append(std::span(chunk.data(), static_cast<size_t>(count)));
    bool keep_going = true;
    while (auto frame = reader.Next()) {
      last_progress = Clock::now();
      if (frame->type == FrameType::kDone)
        end.finished = true;
      if (!on_frame(*frame)) {
        keep_going = false;
        break;
      }
    }
    if (reader.broken()) {
      stop_child("the file-system process sent a malformed record");
      break;
    }
    if (!keep_going) {
      end.cancelled = true;
      stop_child("");
      break;
    }
  }
  close(fd);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!end.finished && !end.stopped && !end.cancelled)
    end.stopped = activity + " stopped: " + EndReason(status, limits);
  if (end.finished && !(WIFEXITED(status) && WEXITSTATUS(status) == 0) && !child_killed)
    end.stopped = activity + " stopped: " + EndReason(status, limits);
  return end;
}

}  // namespace bootlens
