// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

#include "app/colour.h"
#include "health/health_report.h"

namespace bootlens {

// The table of the health view: the attribute table of an ATA drive, or the fields of the
// NVMe health log or the SCSI log pages as two columns. Alerted rows are failing attributes.
struct HealthTable {
  std::vector<std::string> titles;
  std::vector<std::vector<std::string>> rows;
  std::vector<bool> alerted;  // one per row
};

HealthTable BuildHealthTable(const HealthReport& report);

// The background of the verdict: green for passed, red for failed, grey when unknown.
Colour VerdictColour(HealthVerdict verdict);

// The verdict caption: "PASSED", "FAILED" or "UNKNOWN" and the reason after a dash.
std::string VerdictCaption(const HealthReport& report);

}  // namespace bootlens
