// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>

#include "devicecmd/device_channel.h"

namespace bootlens {

// Sends one NVMe admin command that reads (Identify, Get Log Page) through the kernel's
// admin-command ioctl on an open NVMe block device or controller node; a read-only
// descriptor serves. A device that is not NVMe fails with ENOTTY; a command the controller
// completes with an error status fails with EIO (EOPNOTSUPP for an invalid field, as a
// controller answers for a log page it lacks).
PassThroughAnswer RunNvmeAdminRead(int fd, uint8_t opcode, uint32_t namespace_id, uint32_t cdw10,
                                   std::span<uint8_t> data);

namespace nvme_opcode {
constexpr uint8_t kGetLogPage = 0x02;
constexpr uint8_t kIdentify = 0x06;
}  // namespace nvme_opcode

}  // namespace bootlens
