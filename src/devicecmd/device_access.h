// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "devicecmd/device_channel.h"
#include "devicecmd/drive_identity.h"

namespace bootlens {

// The device behind one drive: its identity texts and a channel for device requests. Neither
// reads a sector of the medium.
class DeviceAccess {
 public:
  virtual ~DeviceAccess() = default;

  // Vendor, product, revision and serial texts, exactly as the system keeps them.
  virtual IdentityAnswer QueryIdentity() const = 0;

  // Opens the device read-only for device requests; the channel closes it when it goes.
  virtual OpenedChannel OpenChannel() const = 0;
};

}  // namespace bootlens
