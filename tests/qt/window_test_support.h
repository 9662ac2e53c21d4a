// SPDX-License-Identifier: Apache-2.0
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

// Builds every page of `window` when it is the main window: it builds a page only when the
// page is first opened, and the tests reach controls of every page.
void BuildEveryPage(const QWidget& window);

// The control of that name, on whichever page; fails the test (returns nullptr) when there is
// none.
template <typename Widget>
Widget* Control(const QWidget& window, const char* name) {
  BuildEveryPage(window);
  return window.findChild<Widget*>(QString::fromLatin1(name));
}

QStringList PaneLines(const QWidget& window, const char* name);

}  // namespace bootlens::test
