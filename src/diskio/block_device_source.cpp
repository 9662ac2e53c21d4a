// SPDX-License-Identifier: Apache-2.0
#include "diskio/block_device_source.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cerrno>

#include "diskio/path_read_session.h"
#include "diskio/posix_read.h"
#include "diskio/uncached_read_session.h"
#include "oscommon/sysfs.h"
#include "oscommon/unique_fd.h"

namespace bootlens {

RawReadResult BlockDeviceSource::ReadAt(uint64_t byte_offset,
                                        std::span<uint8_t> destination) const {
  // A single read is a session of one read: one open, one positioned read, one close.
  return PathReadSession(node_).ReadAt(byte_offset, destination);
}

std::unique_ptr<ReadSession> BlockDeviceSource::OpenReadSession() const {
  return std::make_unique<PathReadSession>(node_);
}

std::unique_ptr<ReadSession> BlockDeviceSource::OpenUncachedSession(uint32_t sector_size) const {
  return std::make_unique<UncachedReadSession>(node_, sector_size);
}

bool BlockDeviceSource::Vanished() const {
  // An unplugged disk keeps failing reads with EIO on descriptors opened before; the kernel's
  // record of it goes, or shrinks to nothing while the node still stands.
  struct stat st {};
  if (stat(node_.c_str(), &st) != 0)
    return true;
  const std::string dir = SysfsBlockDirectory(node_);
  if (dir.empty())
    return true;
  const auto sectors = ReadSysfsNumber(dir + "/size");
  return !sectors || *sectors == 0;
}

int BlockDeviceSource::CheckOpen() const {
  return CheckOpenReadOnly(node_);
}

SizeResult BlockDeviceSource::QuerySize() const {
  SizeResult result;
  UniqueFd fd = UniqueFd::OpenReadOnly(node_, O_NONBLOCK);
  if (!fd.valid()) {
    // Without the right to open the node the kernel's record still tells the size.
    if (auto sectors = ReadSysfsNumber(SysfsBlockDirectory(node_) + "/size")) {
      result.bytes = *sectors * 512;
    } else {
      result.error_number = fd.open_error();
    }
    return result;
  }
  uint64_t bytes = 0;
  if (ioctl(fd.get(), BLKGETSIZE64, &bytes) != 0) {
    result.error_number = errno;
  } else {
    result.bytes = bytes;
  }
  return result;
}

SectorSizeAnswer BlockDeviceSource::QuerySectorSizes() const {
  SectorSizeAnswer answer;
  UniqueFd fd = UniqueFd::OpenReadOnly(node_, O_NONBLOCK);
  if (!fd.valid()) {
    // The kernel's record of the queue tells the sizes without the right to open the node.
    const std::string queue = SysfsBlockDirectory(node_) + "/queue/";
    const auto logical = ReadSysfsNumber(queue + "logical_block_size");
    const auto physical = ReadSysfsNumber(queue + "physical_block_size");
    if (logical && *logical != 0) {
      answer.logical = static_cast<uint32_t>(*logical);
      answer.physical = physical ? static_cast<uint32_t>(*physical) : answer.logical;
    } else {
      answer.error_number = fd.open_error();
    }
    return answer;
  }
  int logical = 0;
  unsigned int physical = 0;
  if (ioctl(fd.get(), BLKSSZGET, &logical) != 0 || logical <= 0) {
    answer.error_number = errno != 0 ? errno : EINVAL;
    return answer;
  }
  answer.logical = static_cast<uint32_t>(logical);
  answer.physical =
      ioctl(fd.get(), BLKPBSZGET, &physical) == 0 && physical != 0 ? physical : answer.logical;
  return answer;
}

}  // namespace bootlens
