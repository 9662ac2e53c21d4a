// SPDX-License-Identifier: Apache-2.0
#include "devicecmd/drive_identity.h"

#include <sys/stat.h>

#include <cerrno>

#include "devicecmd/sysfs_identity.h"
#include "oscommon/sysfs.h"

namespace bootlens {

IdentityAnswer QueryBlockDeviceIdentity(const std::string& node) {
  struct stat st {};
  if (stat(node.c_str(), &st) != 0) {
    IdentityAnswer answer;
    answer.open_error = errno;
    return answer;
  }
  const std::string dir = SysfsBlockDirectory(node);
  if (dir.empty()) {
    IdentityAnswer answer;
    answer.open_error = ENODEV;
    return answer;
  }
  return ReadSysfsIdentityTexts(dir);
}

IdentityAnswer QueryImageFileIdentity(const std::string& path) {
  struct stat st {};
  IdentityAnswer answer;
  if (stat(path.c_str(), &st) != 0) {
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
  return ImageIdentityTexts(path, static_cast<uint64_t>(st.st_size));
}

IdentityAnswer ImageIdentityTexts(const std::string& path, std::optional<uint64_t> size_bytes) {
  IdentityAnswer answer;
  // An image has no vendor or serial of its own: the texts say what it is instead.
  answer.vendor = "Disk image file";
  const auto slash = path.find_last_of('/');
  answer.product = slash == std::string::npos ? path : path.substr(slash + 1);
  answer.serial = size_bytes ? std::to_string(*size_bytes) + " bytes" : "";
  return answer;
}

}  // namespace bootlens
