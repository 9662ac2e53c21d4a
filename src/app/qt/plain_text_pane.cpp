#include "app/qt/plain_text_pane.h"

#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>

namespace bootlens {

void PlainTextPane::Append(std::string_view line) {
  const bool pane_had_text = !lines_.empty() || !edit_->document()->isEmpty();
  const QTextCursor view_cursor = edit_->textCursor();
  const bool view_at_start = view_cursor.position() == 0 && !view_cursor.hasSelection();
  lines_.emplace_back(line);

  QTextCursor cursor(edit_->document());
  cursor.movePosition(QTextCursor::End);
  if (pane_had_text)
    cursor.insertBlock();
  cursor.insertText(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));

  // In an emptied pane the widget's own cursor sits where the lines are inserted and is
  // carried along to the last one; the reader of a freshly filled pane starts at the top.
  if (view_at_start && edit_->textCursor().position() != 0) {
    edit_->moveCursor(QTextCursor::Start);
  }
}

void PlainTextPane::Clear() {
  lines_.clear();
  edit_->clear();
}

void PlainTextPane::SetVisible(bool visible) {
  edit_->setVisible(visible);
}

// Whether the pane itself is shown, also while its page or the window is not.
bool PlainTextPane::IsVisible() const {
  return !edit_->isHidden();
}

}  // namespace bootlens
