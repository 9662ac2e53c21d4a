// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "devicecmd/device_channel.h"
#include "devicecmd/drive_identity.h"
#include "diskio/drive_source.h"

namespace bootlens {

// The device behind a drive the catalogue reads, found from where the drive is: a block
// device node answers from the kernel's records and takes commands through its node (or the
// descriptor udisks2 handed over for it); an image file, or a container, answers as a
// file-backed virtual disk that takes no pass-through command; an image read with a rescue
// map is its image's. A source that is its own device (DeviceAccess, the tests' scripted
// drives) answers itself. Nothing here reads a sector.

// Vendor, product, revision and serial texts, exactly as the system keeps them.
IdentityAnswer QueryDriveIdentity(const DriveSource& drive);

// Opens the drive's device read-only for device requests; the channel closes it when it goes.
OpenedChannel OpenDriveChannel(const DriveSource& drive);

}  // namespace bootlens
