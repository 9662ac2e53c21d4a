// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <ostream>

#include "cli/options.h"

namespace bootlens {

// Turns --from and --to, typed in any form --sector takes (2048, 0x800, 800h, p2, ebr1+1 ...),
// into sector numbers of the selected drive. False when one names no sector or the range is
// not on the disk, said on `err`: a usage error, found before anything is printed. A drive
// that cannot be opened is left to the search, which says so itself.
bool ResolveScanRangeOptions(ReportOptions& options, std::ostream& err);

}  // namespace bootlens
