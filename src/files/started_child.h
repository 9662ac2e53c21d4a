// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace bootlens {

// A program started with one end of a socket as its file descriptor 3 (its input and output
// on /dev/null, its errors on ours), not yet told what to do. Started ahead of its job, the
// file level's program loads its library while the caller still reads the disk's tables.
// A child that is never run is killed and reaped with the object.
class StartedChild {
 public:
  static std::unique_ptr<StartedChild> Start(const std::string& program,
                                             const std::vector<std::string>& arguments = {});
  ~StartedChild();
  StartedChild(const StartedChild&) = delete;
  StartedChild& operator=(const StartedChild&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  int fd() const { return fd_; }  // the parent's end of the socket
  const std::string& program() const { return program_; }
  // Why it could not be started: "PROGRAM could not be started (reason)".
  const std::string& failure() const { return failure_; }

  // Waits for the child's end; its status for waitpid's macros. The object no longer owns it.
  int Reap();

 private:
  StartedChild() = default;
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string program_;
  std::string failure_;
};

}  // namespace bootlens
