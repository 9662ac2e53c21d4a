#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "diskio/device_channel.h"
#include "health/health_report.h"

namespace bootlens {

// What IDENTIFY DEVICE data tells the health report. Words 82..84, 85..87 and 106 count only
// when their validity bits (15..14 of words 83, 87 and 106 set to 01b) say so; otherwise the
// facts they hold stay nullopt.
struct IdentifyHealthFacts {
  HealthIdentity identity;
  std::optional<bool> smart_supported;
  std::optional<bool> smart_enabled;
};

IdentifyHealthFacts DecodeIdentifyForHealth(std::span<const uint8_t, kIdentifyDataBytes> data);

}  // namespace bootlens
