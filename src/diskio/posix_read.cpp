#include "diskio/posix_read.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "diskio/unique_fd.h"

namespace bootlens {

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
      break;
    }
    done += static_cast<size_t>(n);
  }
  result.bytes_read = static_cast<uint32_t>(done);
  return result;
}

RawReadResult ReadOnceAt(const std::string& path, uint64_t byte_offset,
                         std::span<uint8_t> destination) {
  UniqueFd fd = UniqueFd::OpenReadOnly(path);
  if (!fd.valid()) {
    RawReadResult result;
    result.error_number = fd.open_error();
    return result;
  }
  return ReadFullyAt(fd.get(), byte_offset, destination);
}

int CheckOpenReadOnly(const std::string& path) {
  UniqueFd fd = UniqueFd::OpenReadOnly(path);
  return fd.valid() ? 0 : fd.open_error();
}

}  // namespace bootlens
