#include "app/qt/plain_text_pane.h"

#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>

namespace bootlens {

void PlainTextPane::Append(std::string_view line) {
  const bool pane_had_text = !lines_.empty() || !edit_->document()->isEmpty();
  lines_.emplace_back(line);
  // Written through a cursor of its own, so that the view stays where the reader left it
  // (at the top of a freshly filled pane) instead of following every appended line.
  QTextCursor cursor(edit_->document());
  cursor.movePosition(QTextCursor::End);
  if (pane_had_text)
    cursor.insertBlock();
  cursor.insertText(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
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
