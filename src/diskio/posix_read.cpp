// SPDX-License-Identifier: Apache-2.0
#include "diskio/posix_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace bootlens {

namespace {

std::string KindOfMode(mode_t mode) {
  if (S_ISREG(mode) || S_ISBLK(mode))
    return "";
  if (S_ISDIR(mode))
    return "a directory";
  if (S_ISFIFO(mode))
    return "a FIFO";
  if (S_ISSOCK(mode))
    return "a socket";
  if (S_ISCHR(mode))
    return "a character device";
  return "not a regular file";
}

}  // namespace

UniqueFd OpenDiskReadOnly(const std::string& path) {
  UniqueFd fd = UniqueFd::OpenReadOnly(path, O_NONBLOCK);
  if (!fd.valid())
    return fd;
  struct stat st {};
  if (fstat(fd.get(), &st) != 0)
    return UniqueFd::Failed(errno);
  if (S_ISDIR(st.st_mode))
    return UniqueFd::Failed(EISDIR);
  if (!KindOfMode(st.st_mode).empty())
    return UniqueFd::Failed(EINVAL);
  return fd;
}

std::string NonDiskKind(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0)
    return "";
  return KindOfMode(st.st_mode);
}

RawReadResult ReadFullyAt(int fd, uint64_t byte_offset, std::span<uint8_t> destination) {
  RawReadResult result;
  if (byte_offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
    result.error_number = EINVAL;
    return result;
  }
  size_t done = 0;
  while (done < destination.size()) {
    const ssize_t n = pread(fd, destination.data() + done, destination.size() - done,
                            static_cast<off_t>(byte_offset + done));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      result.error_number = errno;
      break;
    }
    if (n == 0) {
      result.error_number = ENODATA;  // the source ends before the requested bytes
      result.source_ended = true;
      break;
    }
    done += static_cast<size_t>(n);
  }
  result.bytes_read = static_cast<uint32_t>(done);
  return result;
}

int CheckOpenReadOnly(const std::string& path) {
  UniqueFd fd = OpenDiskReadOnly(path);
  return fd.valid() ? 0 : fd.open_error();
}

}  // namespace bootlens
