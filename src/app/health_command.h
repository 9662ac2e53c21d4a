// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "health/health_report.h"

namespace bootlens {

// The health report of drive `drive_number` of the active catalogue; a number that names
// no drive gives a report that says so.
HealthReport ReadHealthOfDrive(int32_t drive_number);

}  // namespace bootlens
