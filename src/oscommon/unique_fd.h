// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace bootlens {

// A file descriptor opened read-only and closed when it goes out of scope. The project
// opens sources only through here, so no source is ever opened for writing.
class UniqueFd {
 public:
  static UniqueFd OpenReadOnly(const std::string& path, int extra_flags = 0);
  // No descriptor, failed with `error_number`.
  static UniqueFd Failed(int error_number) {
    UniqueFd fd;
    fd.open_error_ = error_number;
    return fd;
  }

  // A copy of a descriptor opened elsewhere (one handed over by another process). Refused
  // with EBADF unless that descriptor is open for reading only.
  static UniqueFd DuplicateReadOnly(int fd);

  UniqueFd() = default;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& other) noexcept;
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  ~UniqueFd();

  bool valid() const { return fd_ >= 0; }
  int get() const { return fd_; }
  // The errno of the failed open; 0 when the descriptor is valid.
  int open_error() const { return open_error_; }

 private:
  int fd_ = -1;
  int open_error_ = 0;
};

}  // namespace bootlens
