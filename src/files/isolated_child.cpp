// SPDX-License-Identifier: Apache-2.0
#include "files/isolated_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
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

extern char** environ;

namespace bootlens {
namespace {

constexpr int kChildFd = 3;

// Writes bytes already cut into frames.
void SendAll(int fd, const std::string& bytes) {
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

// Starts the program with `socket` as its descriptor 3, its output to /dev/null and its
// errors to ours; the pid, or the errno of the failure.
pid_t StartChild(const ChildLaunch& launch, int socket, int& error_number) {
  // Descriptor 3 must not keep its close-on-exec flag, which a dup2 onto itself would.
  int source = socket;
  if (socket == kChildFd)
    source = fcntl(socket, F_DUPFD_CLOEXEC, kChildFd + 1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, source, kChildFd);
  // Signals as a new program expects them, whatever this thread blocks or ignores.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal_number : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGXCPU})
    sigaddset(&defaults, signal_number);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> words = {launch.program};
  words.insert(words.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  error_number =
      posix_spawn(&child, launch.program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (source != socket)
    close(source);
  return error_number == 0 ? child : -1;
}

}  // namespace

ChildEnd RunIsolated(const FileIsolationLimits& limits, const std::string& activity,
                     const ChildLaunch& launch,
                     const std::function<bool(const FrameReader::Frame&)>& on_frame,
                     const std::atomic<bool>* cancel) {
  ChildEnd end;
  int socket_fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, socket_fds) != 0) {
    end.stopped =
        activity + " stopped: no socket to a child process (" + std::strerror(errno) + ")";
    return end;
  }
  int spawn_error = 0;
  const pid_t child = StartChild(launch, socket_fds[1], spawn_error);
  close(socket_fds[1]);
  if (child < 0) {
    close(socket_fds[0]);
    end.stopped = activity + " stopped: " + launch.program + " could not be started (" +
                  std::strerror(spawn_error) + ")";
    return end;
  }
  const int fd = socket_fds[0];
  // The child reads all of this before it sends anything; a child that ended early shows as
  // such below.
  if (SendFrame(fd, FrameType::kLimits, LimitsPayload(limits)) && !launch.job.empty())
    SendAll(fd, launch.job);
  std::optional<ReadServer> server;
  if (launch.disk != nullptr)
    server.emplace(*launch.disk);

  using Clock = std::chrono::steady_clock;
  auto last_progress = Clock::now();
  FrameReader reader;
  bool malformed = false;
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
      if (frame->type == FrameType::kReadRequest) {
        std::optional<std::string> reply;
        if (server)
          reply = server->Answer(frame->payload);
        if (!reply) {
          malformed = true;
          break;
        }
        SendFrame(fd, FrameType::kReadReply, *reply);
        continue;
      }
      if (frame->type == FrameType::kDone)
        end.finished = true;
      if (!on_frame(*frame)) {
        keep_going = false;
        break;
      }
    }
    if (reader.broken() || malformed) {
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
