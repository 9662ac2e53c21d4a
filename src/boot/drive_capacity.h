// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "devicecmd/device_channel.h"
#include "diskio/disk_context.h"

namespace bootlens {

// A drive's capacity as the drive itself tells it below the system: the user addressable
// sectors of IDENTIFY DEVICE against the sectors READ NATIVE MAX ADDRESS names. A host
// protected area is the difference: sectors at the drive's end that neither the system nor
// firmware can read.
struct DriveCapacity {
  // Why the drive's own capacity is not known, in words; empty when it is.
  std::string not_checked;
  int error_number = 0;                    // of the command that failed
  uint64_t user_sectors = 0;               // IDENTIFY DEVICE
  std::optional<uint64_t> native_sectors;  // READ NATIVE MAX ADDRESS, plus one
  bool lba48 = false;                      // asked with the EXT command
  std::optional<bool> hpa_supported;
  std::optional<bool> hpa_enabled;

  bool Checked() const { return native_sectors.has_value(); }
  uint64_t HiddenSectors() const {
    return native_sectors && *native_sectors > user_sectors ? *native_sectors - user_sectors : 0;
  }
};

// Asks an ATA drive through `channel`: IDENTIFY DEVICE, then READ NATIVE MAX ADDRESS (EXT for
// drives with 48-bit addresses). Both only read; the command is sent even where IDENTIFY
// does not list the host protected area feature set, as a drive without it refuses it.
DriveCapacity AskDriveCapacity(DeviceChannel& channel);

// The same for the drive behind `disk`; nullopt for images, which have no drive to ask.
std::optional<DriveCapacity> CheckDriveCapacity(const DiskContext& disk);

// "READ NATIVE MAX ADDRESS EXT" or "READ NATIVE MAX ADDRESS".
std::string NativeMaxCommandName(bool lba48);

}  // namespace bootlens
