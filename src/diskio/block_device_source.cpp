#include "diskio/block_device_source.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <initializer_list>
#include <iterator>

#include "diskio/posix_read.h"
#include "diskio/sysfs.h"
#include "diskio/unique_fd.h"

namespace bootlens {

RawReadResult BlockDeviceSource::ReadAt(uint64_t byte_offset,
                                        std::span<uint8_t> destination) const {
  return ReadOnceAt(node_, byte_offset, destination);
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

}  // namespace bootlens

namespace bootlens {
namespace {

// The payload of a unit serial number page as sysfs keeps it (binary, header of four bytes).
std::string SerialFromVpdPage80(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (page.size() < 4)
    return "";
  const size_t length = (static_cast<uint8_t>(page[2]) << 8) | static_cast<uint8_t>(page[3]);
  std::string serial = page.substr(4, length);
  if (auto zero = serial.find('\0'); zero != std::string::npos)
    serial.resize(zero);
  return serial;
}

std::string FirstOf(std::initializer_list<std::string> paths) {
  for (const auto& path : paths) {
    if (auto text = ReadSysfsText(path))
      return *text;
  }
  return "";
}

}  // namespace

IdentityAnswer BlockDeviceSource::QueryIdentity() const {
  IdentityAnswer answer;
  // Like a query-only open: finding the node needs no right to read the medium.
  struct stat st {};
  if (stat(node_.c_str(), &st) != 0) {
    answer.open_error = errno;
    return answer;
  }
  const std::string dir = SysfsBlockDirectory(node_);
  if (dir.empty()) {
    answer.open_error = ENODEV;
    return answer;
  }
  const std::string device = dir + "/device";
  answer.vendor = FirstOf({device + "/vendor"});
  answer.product = FirstOf({device + "/model", device + "/name"});
  answer.revision = FirstOf({device + "/rev", device + "/firmware_rev"});
  answer.serial = FirstOf({dir + "/serial", device + "/serial"});
  if (answer.serial.empty())
    answer.serial = SerialFromVpdPage80(device + "/vpd_pg80");
  return answer;
}

}  // namespace bootlens
