// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "health/health_report.h"

namespace bootlens {

// The health report as one JSON object: location, transport, identity, verdict and its
// reason, notes, and the "ata", "nvme" or "scsi" part that was read (null otherwise).
// Values the drive did not tell are null; 128-bit NVMe counters are numbers while they fit
// 64 bits and decimal strings beyond.
nlohmann::json HealthJson(const HealthReport& report);

}  // namespace bootlens
