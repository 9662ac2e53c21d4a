// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>

#include "text/text_pane.h"

namespace bootlens {

// "True" or "False".
std::string BoolText(bool flag);

// Replaces the content of `pane` with the S.M.A.R.T. report of drive `drive_number`: a
// heading, an empty line and the 32 numbered lines of everything GetDriveResult gathered.
// Returns 0 when the report was written, -1 when the drive could not be opened (the pane
// then says so in one line after the heading).
int32_t ShowSmartReport(TextPane& pane, int32_t drive_number);

}  // namespace bootlens
