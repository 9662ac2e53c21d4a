// SPDX-License-Identifier: Apache-2.0
#include "diskio/image_file_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>

#include "diskio/path_read_session.h"
#include "diskio/posix_read.h"
#include "oscommon/unique_fd.h"

namespace bootlens {

RawReadResult ImageFileSource::ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) const {
  // A single read is a session of one read: one open, one positioned read, one close.
  return PathReadSession(path_).ReadAt(byte_offset, destination);
}

std::unique_ptr<ReadSession> ImageFileSource::OpenReadSession() const {
  return std::make_unique<PathReadSession>(path_);
}

DataRun ImageFileSource::NextData(uint64_t byte_offset, uint64_t end) const {
  const DataRun everything{byte_offset, end};
  if (byte_offset >= end)
    return {end, end};
  UniqueFd fd = OpenDiskReadOnly(path_);
  if (!fd.valid())
    return everything;  // the reads will say why
  const off_t data = lseek(fd.get(), static_cast<off_t>(byte_offset), SEEK_DATA);
  if (data < 0)
    // ENXIO: only a hole lies past the offset; any other error: the file system cannot tell.
    return errno == ENXIO ? DataRun{end, end} : everything;
  const uint64_t first = std::min(static_cast<uint64_t>(data), end);
  const off_t hole = lseek(fd.get(), data, SEEK_HOLE);
  if (hole < 0)
    return {first, end};
  return {first, std::min(static_cast<uint64_t>(hole), end)};
}

int ImageFileSource::CheckOpen() const {
  struct stat st {};
  if (stat(path_.c_str(), &st) != 0)
    return errno;
  if (S_ISDIR(st.st_mode))
    return EISDIR;
  return CheckOpenReadOnly(path_);
}

SizeResult ImageFileSource::QuerySize() const {
  SizeResult result;
  UniqueFd fd = OpenDiskReadOnly(path_);
  if (!fd.valid()) {
    result.error_number = fd.open_error();
    return result;
  }
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) {
    result.error_number = errno;
  } else if (S_ISDIR(st.st_mode)) {
    result.error_number = EISDIR;
  } else {
    result.bytes = static_cast<uint64_t>(st.st_size);
  }
  return result;
}

}  // namespace bootlens
