// SPDX-License-Identifier: Apache-2.0
#include "text/memory_pane.h"

namespace bootlens {

// Copies a pane's lines out by index through the TextPane interface, whatever kind of pane it is.
std::vector<std::string> PaneLines(const TextPane& pane) {
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(pane.Count()));
  for (int i = 0; i < pane.Count(); ++i)
    lines.push_back(pane.Line(i));
  return lines;
}

}  // namespace bootlens
