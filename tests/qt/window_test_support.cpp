// SPDX-License-Identifier: Apache-2.0
#include "window_test_support.h"

#include <QCoreApplication>

namespace bootlens::test {

void BuildEveryPage(const QWidget& window) {
  // The window builds its pages itself; building them is no change a test could see.
  if (const auto* main_window = qobject_cast<const MainWindow*>(&window))
    const_cast<MainWindow*>(main_window)->BuildEveryPage();
}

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
