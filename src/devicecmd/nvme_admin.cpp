// SPDX-License-Identifier: Apache-2.0
#include "devicecmd/nvme_admin.h"

#include <linux/nvme_ioctl.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdint>

namespace bootlens {
namespace {

// Commands answered within this time or not at all; the controller reads from its own RAM.
constexpr uint32_t kAdminTimeoutMs = 5000;
// Status field (bits 10..0 of the completion's status): generic "Invalid Field in Command".
constexpr int kStatusInvalidField = 0x02;

}  // namespace

PassThroughAnswer RunNvmeAdminRead(int fd, uint8_t opcode, uint32_t namespace_id, uint32_t cdw10,
                                   std::span<uint8_t> data) {
  PassThroughAnswer answer;
  nvme_admin_cmd command{};
  command.opcode = opcode;
  command.nsid = namespace_id;
  command.addr = reinterpret_cast<uintptr_t>(data.data());
  command.data_len = static_cast<uint32_t>(data.size());
  command.cdw10 = cdw10;
  command.timeout_ms = kAdminTimeoutMs;
  const int status = ioctl(fd, NVME_IOCTL_ADMIN_CMD, &command);
  if (status < 0) {
    // Block devices of other drivers refuse the unknown request in their own ways.
    answer.error_number = errno == EINVAL ? ENOTTY : errno;
    return answer;
  }
  if (status > 0) {
    answer.error_number = (status & 0xFF) == kStatusInvalidField ? EOPNOTSUPP : EIO;
    return answer;
  }
  answer.bytes_received = static_cast<uint32_t>(data.size());
  return answer;
}

}  // namespace bootlens
