// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>

#include "devicecmd/sg_io_outcome.h"

namespace bootlens {

// Sends one SCSI command through the kernel's SG_IO request on an open block device (a
// read-only descriptor serves; the kernel asks for the right to send raw commands instead).
// A device without the SG interface (loop, virtio, NVMe ...) fails with ENOTTY.
// `data_in` receives what the device sends, at most its size; an empty span sends a command
// without data. Never sends data to the device.
SgIoResult RunSgIo(int fd, std::span<const uint8_t> cdb, std::span<uint8_t> data_in,
                   unsigned timeout_ms);

}  // namespace bootlens
