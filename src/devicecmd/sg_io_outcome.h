// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "devicecmd/device_channel.h"

namespace bootlens {

constexpr size_t kSenseBytes = 32;

// What one SG_IO exchange returned, copied out of the kernel's request header.
struct SgIoResult {
  int error_number = 0;  // errno of the ioctl itself; the rest is meaningless when set
  uint8_t scsi_status = 0;
  uint16_t host_status = 0;
  uint16_t driver_status = 0;
  std::array<uint8_t, kSenseBytes> sense{};
  uint8_t sense_length = 0;
  uint32_t bytes_received = 0;
};

// A SCSI command's outcome as an errno: 0 when it completed (GOOD, or CHECK CONDITION that
// reports no error); ETIMEDOUT for a time-out; EOPNOTSUPP when the device rejects the command
// as an illegal request; EBUSY when it is busy; EIO for anything else that failed.
PassThroughAnswer ScsiAnswerFromSgIo(const SgIoResult& result);

// An ATA PASS-THROUGH command's outcome: as for SCSI, except that an ATA status with ERR or
// DF (device fault) set fails with EIO whatever the SCSI status, and that the status and
// error registers are returned whenever the sense data carried them.
PassThroughAnswer AtaAnswerFromSgIo(const SgIoResult& result);

}  // namespace bootlens
