// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <ostream>

#include "cli/options.h"

namespace bootlens {

// Prints the report as one JSON document: "format_version", the selected drive's disk map and
// the parts the options ask for, each under its own key. Returns the text report's exit status.
int PrintJsonReport(const ReportOptions& options, std::ostream& out, std::ostream& err);

}  // namespace bootlens
