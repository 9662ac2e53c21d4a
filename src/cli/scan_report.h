// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <ostream>

#include <nlohmann/json_fwd.hpp>

#include "cli/options.h"
#include "scan/scan_result.h"

namespace bootlens {

// Searches the selected drive as the options say. Progress goes to `err` while the search
// runs when `progress` is set (standard error is a terminal). Nullopt when there is no such
// drive; the reason is then on `err`.
std::optional<ScanResult> ScanSelectedDrive(const ReportOptions& options, std::ostream& err,
                                            bool progress);

// The search's lines on `out`, refusals on `err`; returns the exit status.
int PrintScanReport(const ReportOptions& options, std::ostream& out, std::ostream& err);

// 0 when the whole range was searched, else 1.
int ScanExitStatus(const ScanResult& result);

}  // namespace bootlens
