// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <functional>
#include <string>

#include "text/text_pane.h"

namespace bootlens {

// The panes a log copies, in the order it copies them.
struct LogPanes {
  const TextPane& mbr_hex;
  std::array<const TextPane*, 4> partitions;
  const TextPane& result1;
  const TextPane& result2;
  const TextPane& messages;
};

// The lines of a log, handed one by one to `emit` (a long extended chain makes megabytes of
// them): the comment, the hex dump of sector 0, the four partition sections, the two result
// panes, the messages pane and, with fewer than three message lines, the all-clear.
using LogLineSink = std::function<void(std::string&&)>;
void ForEachLogLine(const std::string& comment, const LogPanes& panes, const LogLineSink& emit);

}  // namespace bootlens
