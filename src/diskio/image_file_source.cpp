#include "diskio/image_file_source.h"

#include <sys/stat.h>

#include <cerrno>

#include "diskio/posix_read.h"
#include "diskio/unique_fd.h"

namespace bootlens {

RawReadResult ImageFileSource::ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) const {
  return ReadOnceAt(path_, byte_offset, destination);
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
  UniqueFd fd = UniqueFd::OpenReadOnly(path_);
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

namespace bootlens {

IdentityAnswer ImageFileSource::QueryIdentity() const {
  IdentityAnswer answer;
  answer.open_error = CheckOpen();
  if (answer.open_error != 0)
    return answer;
  // An image has no vendor or serial of its own: say what it is instead.
  answer.vendor = "Disk image file";
  const auto slash = path_.find_last_of('/');
  answer.product = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  const SizeResult size = QuerySize();
  answer.serial = size.error_number == 0 ? std::to_string(size.bytes) + " bytes" : "";
  return answer;
}

}  // namespace bootlens
