// SPDX-License-Identifier: Apache-2.0
#include "diskio/descriptor_drive_source.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cerrno>
#include "diskio/posix_read.h"

namespace bootlens {

// Answers reads, size and sector sizes from one descriptor that the object owns from construction
// to destruction. The constructor runs fstat once to learn whether it is a block device, and Kind
// and QuerySectorSizes rely on that stored answer, while QuerySize asks again. An invalid
// descriptor is accepted and shows up later as EBADF from ReadAt, CheckOpen and QuerySize.
DescriptorDriveSource::DescriptorDriveSource(std::string location, UniqueFd fd)
    : location_(std::move(location)), fd_(std::move(fd)) {
  struct stat st {};
  block_device_ = fd_.valid() && fstat(fd_.get(), &st) == 0 && S_ISBLK(st.st_mode);
}

DriveKind DescriptorDriveSource::Kind() const {
  return block_device_ ? DriveKind::kBlockDevice : DriveKind::kImageFile;
}

RawReadResult DescriptorDriveSource::ReadAt(uint64_t byte_offset,
                                            std::span<uint8_t> destination) const {
  if (!fd_.valid())
    return RawReadResult{EBADF, 0};
  return ReadFullyAt(fd_.get(), byte_offset, destination);
}

int DescriptorDriveSource::CheckOpen() const {
  return fd_.valid() ? 0 : EBADF;
}

SizeResult DescriptorDriveSource::QuerySize() const {
  SizeResult result;
  struct stat st {};
  if (!fd_.valid()) {
    result.error_number = EBADF;
  } else if (fstat(fd_.get(), &st) != 0) {
    result.error_number = errno;
  } else if (!S_ISBLK(st.st_mode)) {
    // The file's length is in st_size, but Linux reports 0 there for a block device, which is why
    // the next branch asks the driver.
    result.bytes = static_cast<uint64_t>(st.st_size);
  } else if (uint64_t bytes = 0; ioctl(fd_.get(), BLKGETSIZE64, &bytes) != 0) {
    result.error_number = errno;
  } else {
    result.bytes = bytes;
  }
  return result;
}

SectorSizeAnswer DescriptorDriveSource::QuerySectorSizes() const {
  SectorSizeAnswer answer;
  if (!block_device_)
    return answer;  // a file has no sector size of its own
  int logical = 0;
  unsigned int physical = 0;
  if (ioctl(fd_.get(), BLKSSZGET, &logical) != 0 || logical <= 0) {
    answer.error_number = errno != 0 ? errno : EINVAL;
    return answer;
  }
  answer.logical = static_cast<uint32_t>(logical);
  // A physical size that is refused or zero falls back to the logical one and does not fail the
  // answer.
  answer.physical =
      ioctl(fd_.get(), BLKPBSZGET, &physical) == 0 && physical != 0 ? physical : answer.logical;
  return answer;
}

}  // namespace bootlens
