// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

#include "text/text_pane.h"

class QPlainTextEdit;

namespace bootlens {

// A text pane shown in a QPlainTextEdit. The lines the commands appended are kept beside the
// widget, so that Count() and Line() give back exactly those lines: the widget's own blocks
// cannot tell an empty pane from one holding one empty line. Appended lines reach the widget
// in one piece: when the window's update bracket closes, when the pane is shown again, or
// when the event loop next runs, so a pane of a thousand lines is laid out once.
// A pane on a page not yet opened has no widget: the commands write to it all the same, and
// its lines and visibility reach the widget when the page is built (Attach).
class PlainTextPane : public TextPane {
 public:
  PlainTextPane() = default;

  void Append(std::string_view line) override;
  void Clear() override;
  int Count() const override { return static_cast<int>(lines_.size()); }
  std::string Line(int index) const override { return lines_.at(static_cast<size_t>(index)); }
  void SetVisible(bool visible) override;
  bool IsVisible() const override;

  // Shows the pane in `edit`, with every line appended so far.
  void Attach(QPlainTextEdit* edit);
  // Puts the lines not yet in the widget there.
  void Flush();

  QPlainTextEdit* Widget() const { return edit_; }

 private:
  QPlainTextEdit* edit_ = nullptr;
  std::vector<std::string> lines_;
  size_t shown_ = 0;  // lines already in the widget
  bool flush_posted_ = false;
  bool visible_ = true;  // until the widget exists
};

}  // namespace bootlens
