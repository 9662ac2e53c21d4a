// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "app/view.h"
#include "logfile/log_lines.h"
#include "logfile/write_log_file.h"

namespace bootlens {

// The panes of the window that a log copies.
LogPanes WindowLogPanes(MainView& view);

// What the log button does: writes the log of the window's panes with the comment of its edit,
// confirming or reporting through the window's message box.
LogFileOutcome WriteWindowLogFile(MainView& view, int32_t partition_one_size_mib,
                                  const LogFileSettings& settings = {});

}  // namespace bootlens
