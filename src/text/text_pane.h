// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

namespace bootlens {

// A read-only multi-line text control as the analysis sees it: whole lines are
// appended, never edited. Front ends put a widget behind it; tests use MemoryPane.
class TextPane {
 public:
  virtual ~TextPane() = default;

  virtual void Append(std::string_view line) = 0;
  virtual void Clear() = 0;
  virtual int Count() const = 0;
  virtual std::string Line(int index) const = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool IsVisible() const = 0;
};

}  // namespace bootlens
