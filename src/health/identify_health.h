// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "devicecmd/device_channel.h"
#include "health/health_report.h"

namespace bootlens {

// What IDENTIFY DEVICE data tells the health report. Words 82..84, 85..87 and 106 count only
// when their validity bits (15..14 of words 83, 87 and 106 set to 01b) say so; otherwise the
// facts they hold stay nullopt.
struct IdentifyHealthFacts {
  HealthIdentity identity;
  std::optional<bool> smart_supported;
  std::optional<bool> smart_enabled;
  // The user addressable sectors (words 100..103 with 48-bit addresses, else 60..61): what a
  // host protected area leaves of the drive.
  uint64_t user_sectors = 0;
  bool lba48 = false;
  std::optional<bool> hpa_supported;  // word 82 bit 10
  std::optional<bool> hpa_enabled;    // word 85 bit 10
};

IdentifyHealthFacts DecodeIdentifyForHealth(std::span<const uint8_t, kIdentifyDataBytes> data);

}  // namespace bootlens
