// SPDX-License-Identifier: Apache-2.0
#include "app/qt/plain_text_pane.h"

#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace bootlens {

void PlainTextPane::Append(std::string_view line) {
  lines_.emplace_back(line);
  // One flush is posted for however many lines arrive before the event loop runs. Passing the
  // widget as context drops the call if the widget is destroyed first.
  if (edit_ != nullptr && !flush_posted_) {
    flush_posted_ = true;
    QTimer::singleShot(0, edit_, [this] { Flush(); });
  }
}

void PlainTextPane::Attach(QPlainTextEdit* edit) {
  edit_ = edit;
  // The new widget holds none of the lines, so the count restarts and Flush writes them all.
  shown_ = 0;
  if (!visible_)
    edit_->setVisible(false);
  Flush();
}

void PlainTextPane::Flush() {
  // Cleared before the early return; otherwise a flush with nothing to do would keep Append from
  // ever posting another.
  flush_posted_ = false;
  if (edit_ == nullptr || shown_ == lines_.size())
    return;
  QString tail;
  for (size_t i = shown_; i < lines_.size(); ++i) {
    // Each line but the pane's first brings its own break: with two of the lines a, b, c, d shown,
    // the tail is "\nc\nd".
    if (i > 0)
      tail += QLatin1Char('\n');
    tail += QString::fromUtf8(lines_[i].data(), static_cast<qsizetype>(lines_[i].size()));
  }
  if (shown_ == 0) {
    // A freshly filled pane: its reader starts at the top.
    edit_->setPlainText(tail);
  } else {
    const QTextCursor view_cursor = edit_->textCursor();
    const bool view_at_start = view_cursor.position() == 0 && !view_cursor.hasSelection();
    QTextCursor cursor(edit_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(tail);
    // If the shown text is empty, its start is also its end, and the insertion pushes the reader's
    // cursor along with it. It is then put back to the start.
    if (view_at_start && edit_->textCursor().position() != 0)
      edit_->moveCursor(QTextCursor::Start);
  }
  shown_ = lines_.size();
}

void PlainTextPane::Clear() {
  lines_.clear();
  shown_ = 0;
  if (edit_ != nullptr)
    edit_->clear();
}

void PlainTextPane::SetVisible(bool visible) {
  visible_ = visible;
  if (edit_ == nullptr)
    return;
  if (visible)
    Flush();
  edit_->setVisible(visible);
}

// Whether the pane itself is shown, also while its page or the window is not.
bool PlainTextPane::IsVisible() const {
  return edit_ != nullptr ? !edit_->isHidden() : visible_;
}

}  // namespace bootlens
