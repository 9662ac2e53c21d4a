#include "window_test_support.h"

namespace bootlens::test {

QStringList PaneLines(const QWidget& window, const char* name) {
  const auto* pane = Control<QPlainTextEdit>(window, name);
  if (pane == nullptr || pane->document()->isEmpty())
    return {};
  return pane->toPlainText().split(QLatin1Char('\n'));
}

}  // namespace bootlens::test
