// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>

#include "device/drive_result.h"
#include "devicecmd/device_channel.h"

namespace bootlens {

// Fills model, serial (when still empty), firmware, capacity, sector sizes, vendor-unique
// words, S.M.A.R.T. and 48-bit flags, versions, SATA speeds and the identify words of
// `result` from the 512 bytes of IDENTIFY DEVICE data (little-endian words; word n at 2n).
void DecodeIdentifyData(std::span<const uint8_t, kIdentifyDataBytes> data, TDriveResult& result);

}  // namespace bootlens
