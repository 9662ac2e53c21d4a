// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

#include "text/text_pane.h"

namespace bootlens {

// A text pane that keeps its lines in memory.
class MemoryPane : public TextPane {
 public:
  void Append(std::string_view line) override { lines_.emplace_back(line); }
  void Clear() override { lines_.clear(); }
  int Count() const override { return static_cast<int>(lines_.size()); }
  std::string Line(int index) const override { return lines_.at(static_cast<size_t>(index)); }
  void SetVisible(bool visible) override { visible_ = visible; }
  bool IsVisible() const override { return visible_; }

  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
  bool visible_ = true;
};

// All lines of a pane, in order.
std::vector<std::string> PaneLines(const TextPane& pane);

}  // namespace bootlens
