// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

#include "scan/scan_result.h"

namespace bootlens {

// The search's result as the report prints it: what was searched and how it went, the finds
// with their evidence and whether the table lists them, what was dropped and why, the table
// structures met, and the proposed sfdisk script.
std::vector<std::string> ScanResultLines(const ScanResult& result);

// "yes", "partly", "no".
std::string TableCoverText(TableCover cover);

// "4.2 s", "2 min 5 s": time left as progress shows it.
std::string DurationText(double seconds);

}  // namespace bootlens
