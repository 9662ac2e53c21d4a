// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "diskio/disk_context.h"
#include "health/health_report.h"

namespace bootlens {

// Asks the drive behind `disk` for its health, by the way its bus takes: ATA S.M.A.R.T.
// (libata, or a USB bridge that passes ATA PASS-THROUGH (16) or (12)), the NVMe health log,
// or SCSI log pages. Only reading commands go out: nothing is enabled, no self-test is
// started, no setting changes. What could not be read is said in the report's notes.
HealthReport ReadDriveHealth(const DiskContext& disk);

// The sentence the report gives when the system refuses the commands to a user.
extern const char* const kHealthNeedsRootText;

}  // namespace bootlens
