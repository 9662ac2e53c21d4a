#include "window_test_support.h"

#include <QCoreApplication>

namespace bootlens::test {

QStringList PaneLines(const QWidget& window, const char* name) {
  // Appended lines reach the widget when the event loop runs, as they do before a user sees
  // them.
  QCoreApplication::processEvents();
  const auto* pane = Control<QPlainTextEdit>(window, name);
  if (pane == nullptr || pane->document()->isEmpty())
    return {};
  return pane->toPlainText().split(QLatin1Char('\n'));
}

}  // namespace bootlens::test
