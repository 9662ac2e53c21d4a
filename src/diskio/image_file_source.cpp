#include "diskio/image_file_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>

#include "diskio/image_file_channel.h"
#include "diskio/path_read_session.h"
#include "diskio/posix_read.h"
#include "diskio/unique_fd.h"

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

IdentityAnswer ImageIdentityTexts(const std::string& path, const SizeResult& size) {
  IdentityAnswer answer;
  // An image has no vendor or serial of its own: the texts say what it is instead.
  answer.vendor = "Disk image file";
  const auto slash = path.find_last_of('/');
  answer.product = slash == std::string::npos ? path : path.substr(slash + 1);
  answer.serial = size.error_number == 0 ? std::to_string(size.bytes) + " bytes" : "";
  return answer;
}

IdentityAnswer ImageFileSource::QueryIdentity() const {
  // Only the file's directory entry is looked at, as a query-only open of a drive would:
  // a file without read permission still answers, and its sector reads then say why not.
  struct stat st {};
  IdentityAnswer answer;
  if (stat(path_.c_str(), &st) != 0) {
    answer.open_error = errno;
    return answer;
  }
  if (S_ISDIR(st.st_mode)) {
    answer.open_error = EISDIR;
    return answer;
  }
  if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
    answer.open_error = EINVAL;  // a FIFO, socket or character device is no disk
    return answer;
  }
  return ImageIdentityTexts(path_, SizeResult{0, static_cast<uint64_t>(st.st_size)});
}

OpenedChannel ImageFileSource::OpenChannel() const {
  UniqueFd fd = OpenDiskReadOnly(path_);
  if (!fd.valid())
    return OpenedChannel{fd.open_error(), nullptr};
  return OpenedChannel{0, std::make_unique<ImageFileChannel>(path_, std::move(fd))};
}

}  // namespace bootlens
