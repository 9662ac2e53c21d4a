// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <string>

class QWidget;

namespace bootlens {

// Shows a message box with the text and one OK button. The window takes it as a setting so
// that tests and the screenshot run can observe messages instead of blocking on a modal box.
using MessagePresenter = std::function<void(QWidget* parent, const QString& text)>;

// Opens an address with the desktop's handler; replaceable for the same reason.
using UrlOpener = std::function<void(const QUrl& address)>;

// A command's message text for a box: "\r\n" and a lone "\r" become line breaks too.
QString MessageBoxText(const std::string& text);

// The modal QMessageBox with one OK button.
void ShowModalMessageBox(QWidget* parent, const QString& text);

// QDesktopServices::openUrl; the outcome is not examined.
void OpenWithDesktop(const QUrl& address);

}  // namespace bootlens
