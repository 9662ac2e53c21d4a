#pragma once

#include <QList>
#include <QPlainTextEdit>
#include <QStringList>
#include <QUrl>
#include <memory>

#include "app/qt/main_window.h"

namespace bootlens::test {

// Services for a window under test: message boxes and opened addresses are recorded instead
// of shown, so that nothing modal ever waits for a click.
struct RecordedServices {
  QStringList messages;
  QList<QUrl> opened;

  WindowServices Services() {
    return {[this](QWidget*, const QString& text) { messages << text; },
            [this](const QUrl& address) { opened << address; }};
  }
};

// The control of that name; fails the test (returns nullptr) when there is none.
template <typename Widget>
Widget* Control(const QWidget& window, const char* name) {
  return window.findChild<Widget*>(QString::fromLatin1(name));
}

QStringList PaneLines(const QWidget& window, const char* name);

}  // namespace bootlens::test
