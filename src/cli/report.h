// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <ostream>

#include "cli/options.h"

namespace bootlens {

// Runs the report for the options on the active drive catalogue; returns the exit status.
int RunReport(const ReportOptions& options, std::ostream& out, std::ostream& err);

// Prints each drive number of the active catalogue with its device node or file and size.
void PrintDriveList(std::ostream& out);

}  // namespace bootlens
