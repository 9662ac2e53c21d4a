// SPDX-License-Identifier: Apache-2.0
#include "oscommon/unique_fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace bootlens {

// Produces descriptors that are open for reading only and gives each a single owner. Both
// factories start from an empty object and fill in either the descriptor or the errno of the step
// that failed. A move leaves -1 behind in its source, so just one object closes the descriptor.
UniqueFd UniqueFd::OpenReadOnly(const std::string& path, int extra_flags) {
  UniqueFd result;
  // Only O_RDONLY, whatever the caller adds: write access flags are masked off.
  const int flags =
      O_RDONLY | O_CLOEXEC | (extra_flags & ~(O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND));
  // A signal can interrupt an open before it completes; that is no failure of the path, so the
  // call is repeated.
  do {
    result.fd_ = ::open(path.c_str(), flags);
  } while (result.fd_ < 0 && errno == EINTR);
  if (result.fd_ < 0)
    result.open_error_ = errno;
  return result;
}

UniqueFd UniqueFd::DuplicateReadOnly(int fd) {
  UniqueFd result;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) {
    result.open_error_ = errno;
    return result;
  }
  // A duplicate shares the access mode of the original, so write access would carry over into the
  // copy.
  if ((flags & O_ACCMODE) != O_RDONLY) {
    result.open_error_ = EBADF;
    return result;
  }
  // The copy is close-on-exec from the start, but it shares its file offset with the original.
  result.fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (result.fd_ < 0)
    result.open_error_ = errno;
  return result;
}

UniqueFd::UniqueFd(UniqueFd&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), open_error_(other.open_error_) {}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Without this test a self-move would close the descriptor that the object is meant to keep.
  if (this != &other) {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    open_error_ = other.open_error_;
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0)
    ::close(fd_);
}

}  // namespace bootlens
