// SPDX-License-Identifier: Apache-2.0
#include "files/started_child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Starts a helper program joined to this process by a socket pair, and ends it again. Start makes
// the pair, Spawn gives one end to the program, and the object keeps the other end and the pid
// until Reap or the destructor gives them up. A failed start still returns an object, with the
// reason in its failure text, so callers must check before using the descriptor.
extern char** environ;

namespace bootlens {
namespace {

constexpr int kChildFd = 3;

// Starts the program with `socket` as its descriptor 3; the pid, or -1 with error_number set.
pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments, int socket,
            int& error_number) {
  // Descriptor 3 must not keep its close-on-exec flag, which a dup2 onto itself would.
  int source = socket;
  if (socket == kChildFd)
    source = fcntl(socket, F_DUPFD_CLOEXEC, kChildFd + 1);
  // Standard error is not redirected, so the program shares this process's.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, source, kChildFd);
  // Signals as a new program expects them, whatever the starting thread blocks or ignores.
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
  // Without these flags posix_spawn ignores the mask and the default set prepared above.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of `words`, which must not change from here until the spawn; the
  // null pointer ends the list.
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  // posix_spawn returns the error number itself and does not promise to set errno.
  error_number = posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (source != socket)
    close(source);
  return error_number == 0 ? child : -1;
}

}  // namespace

std::unique_ptr<StartedChild> StartedChild::Start(const std::string& program,
                                                  const std::vector<std::string>& arguments) {
  std::unique_ptr<StartedChild> child(new StartedChild());
  child->program_ = program;
  int socket_fds[2];
  // Close-on-exec keeps both ends out of other programs this process starts; a stray copy would
  // hold the connection open.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, socket_fds) != 0) {
    child->failure_ = "no socket to a child process (" + std::string(std::strerror(errno)) + ")";
    return child;
  }
  int error_number = 0;
  child->pid_ = Spawn(program, arguments, socket_fds[1], error_number);
  // With this copy left open, the parent would not see the end of the stream when the child exits.
  close(socket_fds[1]);
  if (child->pid_ < 0) {
    close(socket_fds[0]);
    child->failure_ = program + " could not be started (" + std::strerror(error_number) + ")";
    return child;
  }
  child->fd_ = socket_fds[0];
  return child;
}

int StartedChild::Reap() {
  // Closed before the wait, so that a child reading from the socket sees its end and can finish.
  if (fd_ >= 0)
    close(fd_);
  fd_ = -1;
  int status = 0;
  if (pid_ > 0) {
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // Makes a second call harmless: it closes nothing, waits for nothing and returns 0.
  pid_ = -1;
  return status;
}

StartedChild::~StartedChild() {
  // After Reap the pid is -1, so a number the system may have reused is not signalled.
  if (pid_ > 0)
    kill(pid_, SIGKILL);
  Reap();
}

}  // namespace bootlens
