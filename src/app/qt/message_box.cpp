// SPDX-License-Identifier: Apache-2.0
#include "app/qt/message_box.h"

#include <QDesktopServices>
#include <QMessageBox>

#include "text/message_text.h"

namespace bootlens {

QString MessageBoxText(const std::string& text) {
  return QString::fromStdString(MessageLineBreaks(text));
}

void ShowModalMessageBox(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Bootlens"), text, QMessageBox::Ok, parent);
  // By default QMessageBox guesses the format, and text that looks like HTML would be rendered as
  // markup.
  box.setTextFormat(Qt::PlainText);
  // Blocks until the box is closed, so the box can live on the stack.
  box.exec();
}

void OpenWithDesktop(const QUrl& address) {
  QDesktopServices::openUrl(address);
}

}  // namespace bootlens
