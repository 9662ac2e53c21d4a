// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <ostream>

#include "cli/options.h"

namespace bootlens {

// The boot analysis of the selected drive as text; the exit status as the map's: 1 when
// anything could not be read or there is no such drive, said on standard error.
int PrintBootReport(const ReportOptions& options, std::ostream& out, std::ostream& err);

}  // namespace bootlens
