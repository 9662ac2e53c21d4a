#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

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

// The lines of a log: the comment, the hex dump of sector 0, the four partition sections, the
// two result panes, the messages pane and, with fewer than three message lines, the all-clear.
std::vector<std::string> BuildLogLines(const std::string& comment, const LogPanes& panes);

// The same lines handed one by one to `emit`, for a caller that keeps them elsewhere (a long
// extended chain makes megabytes of them).
using LogLineSink = std::function<void(std::string&&)>;
void ForEachLogLine(const std::string& comment, const LogPanes& panes, const LogLineSink& emit);

}  // namespace bootlens
