#include "app/qt/message_box.h"

#include <QDesktopServices>
#include <QMessageBox>

namespace bootlens {

QString MessageBoxText(const std::string& text) {
  QString result = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return result;
}

void ShowModalMessageBox(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Bootlens"), text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void OpenWithDesktop(const QUrl& address) {
  QDesktopServices::openUrl(address);
}

}  // namespace bootlens
