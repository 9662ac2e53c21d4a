// SPDX-License-Identifier: Apache-2.0
#include "logfile/replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace bootlens {
namespace {

// The file being written; removed again unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.parent_path();
    // Appended rather than "." + ...: GCC 12 at -O3 takes that insert for an overlapping copy.
    const std::string stem = std::string(".")
                                 .append(target.filename().string())
                                 .append(".")
                                 .append(std::to_string(getpid()));
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = folder / (stem + "-" + std::to_string(attempt) + ".tmp");
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0 || errno != EEXIST)
        break;
    }
    if (fd_ < 0)
      open_error_ = errno;
  }
  ~TemporaryFile() {
    if (fd_ >= 0)
      ::close(fd_);
    if (!kept_ && open_error_ == 0)
      ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int open_error() const { return open_error_; }

  int Write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR)
          continue;
        return errno;
      }
      bytes.remove_prefix(static_cast<size_t>(written));
    }
    return 0;
  }

  // Flushes and closes; a close can report a delayed write error.
  int Finish() {
    if (::fsync(fd_) != 0)
      return errno;
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) != 0 ? errno : 0;
  }

  int RenameTo(const std::filesystem::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0)
      return errno;
    kept_ = true;
    return 0;
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  int open_error_ = 0;
  bool kept_ = false;
};

// Makes the rename itself durable; a failure here loses nothing that was not already safe.
void SyncFolder(const std::filesystem::path& folder) {
  const std::string name = folder.empty() ? "." : folder.string();
  const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

int ReplaceFileWith(const std::filesystem::path& target, std::string_view bytes) {
  TemporaryFile temporary(target);
  if (temporary.open_error() != 0)
    return temporary.open_error();
  if (const int error = temporary.Write(bytes); error != 0)
    return error;
  if (const int error = temporary.Finish(); error != 0)
    return error;
  if (const int error = temporary.RenameTo(target); error != 0)
    return error;
  SyncFolder(target.parent_path());
  return 0;
}

}  // namespace bootlens
