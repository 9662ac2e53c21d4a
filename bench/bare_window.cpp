// SPDX-License-Identifier: Apache-2.0
// The floor for the window's start-up: a plain Qt window of the window's size, style, fonts and
// high-DPI policy, holding a page control with the window's tabs, each an empty page, and the
// Exit button below, shown and rendered into a PNG the way `bootlens --screenshot` is. No page
// is built, no drive is opened and no command runs: what bootlens takes beyond this is the
// price of its own first page and its analysis.
// Usage: bare_window FILE.png
#include <QApplication>
#include <QPixmap>
#include <QPushButton>
#include <QStyleFactory>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/qt/main_window.h"
#include "app/qt/screenshot.h"
#include "app/qt/window_fonts.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication::setHighDpiScaleFactorRoundingPolicy(
      Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setFont(bootlens::ControlFont(12));
  if (argc < 2)
    return 2;

  QWidget window;
  window.setFixedSize(bootlens::MainWindow::kClientWidth, bootlens::MainWindow::kClientHeight);
  window.setFont(bootlens::ControlFont(12));
  auto* tabs = new QTabWidget;
  for (const char* caption :
       {"Main Page", "Master Boot Record", "Partition Boot Record", "SmartReport", "Disk Map",
        "Sectors", "Search", "Files", "Boot", "About"}) {
    tabs->addTab(new QWidget, QString::fromLatin1(caption));
  }
  auto* box = new QVBoxLayout(&window);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(2);
  box->addWidget(tabs, 1);
  box->addWidget(new QPushButton(QStringLiteral("Exit")));

  window.show();
  QApplication::processEvents();
  return bootlens::PaintedPicture(window).save(QString::fromLocal8Bit(argv[1]),
                                               bootlens::ScreenshotFormat(argv[1]))
             ? 0
             : 1;
}
