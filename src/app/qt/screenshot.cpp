// SPDX-License-Identifier: Apache-2.0
#include "app/qt/screenshot.h"

#include <QApplication>
#include <QFileInfo>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>

#include "app/qt/files_page.h"
#include "app/qt/main_window.h"
#include "app/qt/search_page.h"
#include "app/qt/sectors_page.h"

namespace bootlens {
namespace {

// Opening a tab builds its page; the health view is filled before its page is opened.
void ShowPage(MainWindow& window, ScreenshotPage page) {
  const MainControls& controls = window.Controls();
  switch (page) {
    case ScreenshotPage::kMain:
      controls.page_control1->setCurrentIndex(static_cast<int>(PageId::kMain));
      break;
    case ScreenshotPage::kMbr:
      controls.page_control1->setCurrentIndex(static_cast<int>(PageId::kMasterBootRecord));
      controls.page_control2->setCurrentIndex(static_cast<int>(MbrPageId::kMbr));
      break;
    case ScreenshotPage::kPartitionTable:
      controls.page_control1->setCurrentIndex(static_cast<int>(PageId::kMasterBootRecord));
      controls.page_control2->setCurrentIndex(static_cast<int>(MbrPageId::kPartitionTableContent));
      break;
    case ScreenshotPage::kPartitionBootRecord:
      controls.page_control1->setCurrentIndex(static_cast<int>(PageId::kPartitionBootRecord));
      break;
    case ScreenshotPage::kSmart:
      controls.page_control1->setCurrentIndex(static_cast<int>(PageId::kSmartReport));
      break;
    case ScreenshotPage::kDiskMap:
      controls.page_control1->setCurrentIndex(static_cast<int>(PageId::kDiskMap));
      break;
    case ScreenshotPage::kSectors:
      controls.page_control1->setCurrentIndex(static_cast<int>(PageId::kSectors));
      break;
    case ScreenshotPage::kSearch:
      controls.page_control1->setCurrentIndex(static_cast<int>(PageId::kSearch));
      controls.search_page->SearchToEnd();
      break;
    case ScreenshotPage::kFiles:
      controls.page_control1->setCurrentIndex(static_cast<int>(PageId::kFiles));
      break;
    case ScreenshotPage::kBoot:
      controls.page_control1->setCurrentIndex(static_cast<int>(PageId::kBoot));
      break;
    case ScreenshotPage::kHealth:
      window.BuildPage(PageId::kSmartReport);
      controls.button_health->click();
      controls.page_control1->setCurrentIndex(static_cast<int>(PageId::kSmartReport));
      break;
    case ScreenshotPage::kAbout:
      controls.page_control1->setCurrentIndex(static_cast<int>(PageId::kAbout));
      break;
  }
}

}  // namespace

// The window as it was last painted. On the offscreen platform that picture is the window's
// backing store, already drawn when the window was shown: copying it spares painting every
// widget a second time, which QWidget::grab does. Updates still pending are painted first.
QPixmap PaintedPicture(QWidget& window) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen") && window.screen() != nullptr) {
    QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
    QPixmap stored = window.screen()->grabWindow(window.winId());
    if (stored.deviceIndependentSize() == QSizeF(window.size()))
      return stored;
  }
  return window.grab();
}

const char* ScreenshotFormat(const std::string& file) {
  const QString suffix = QFileInfo(QString::fromStdString(file)).suffix().toLower();
  for (const char* format : {"png", "bmp", "ppm", "pgm", "xpm"}) {
    if (suffix == QLatin1String(format))
      return format;
  }
  return "png";
}

std::string SaveScreenshot(MainWindow& window, const WindowOptions& options) {
  const MainControls& controls = window.Controls();
  if (options.partition) {
    QToolButton* button =
        controls.partition_buttons.at(static_cast<size_t>(*options.partition - 1));
    // A user cannot click a hidden button (partitions 2 to 4 of a GPT disk) either.
    if (button->isHidden()) {
      return "the button of partition " + std::to_string(*options.partition) + " is hidden";
    }
    button->click();
  }
  if (options.page)
    ShowPage(window, *options.page);
  if (options.files_volume) {
    if (!options.page)
      ShowPage(window, ScreenshotPage::kFiles);
    const std::string error = window.Files()->OpenStartText(*options.files_volume);
    if (!error.empty())
      return "--files-volume '" + *options.files_volume + "': " + error;
  }
  if (options.page == ScreenshotPage::kFiles || options.files_volume)
    window.Files()->WaitUntilIdle();
  if (options.sector) {
    ShowPage(window, ScreenshotPage::kSectors);
    SectorBrowser& browser = controls.sectors_page->Browser();
    if (!browser.GoTo(*options.sector))
      return "--sector '" + *options.sector + "': " + browser.AddressError();
  }
  QApplication::processEvents();

  // The picture's format follows the file's suffix (.bmp, .ppm, .jpg, ...), PNG otherwise.
  const QPixmap picture = PaintedPicture(window);
  if (!picture.save(QString::fromStdString(options.screenshot),
                    ScreenshotFormat(options.screenshot))) {
    return "cannot write the picture to '" + options.screenshot + "'";
  }
  return "";
}

}  // namespace bootlens
