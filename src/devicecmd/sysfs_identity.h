// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "devicecmd/drive_identity.h"

namespace bootlens {

// The vendor, product, revision and serial texts that the kernel keeps for the block device
// whose sysfs directory is `block_dir` (as SysfsBlockDirectory gives it), exactly as sysfs
// shows them: the padding of SCSI INQUIRY texts is kept. Reads sysfs only, never the medium,
// so it needs no right to open the device. A partition answers with its disk's texts.
//
// Per bus:
//   SCSI (SATA, SAS, USB storage): vendor, model, rev; serial from the unit serial number
//     page (vpd_pg80), else the serial of the USB device above it.
//   NVMe: model, firmware_rev, serial; the vendor text is "NVMe" (NVMe has no vendor text).
//   virtio: the disk's serial; the vendor text is "Virtio".
//   MMC/SD: name, fwrev or prv, serial; the vendor text is the card type ("SD", "MMC").
//   loop: vendor "Loop device", the product is the attached file.
// A bus without an attribute leaves that text empty. open_error is always 0 here.
IdentityAnswer ReadSysfsIdentityTexts(const std::string& block_dir);

}  // namespace bootlens
