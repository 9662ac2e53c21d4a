// The floor for the window's start-up: the window's own pages and panes, built by the same page
// builders, in the same style, fonts, size and colours, each pane given about as many lines of
// text in one piece as the sample image fills it with, rendered into a PNG the way
// `bootlens --screenshot` is; but no drive is opened, nothing is read and no command runs.
// Usage: bare_window FILE.png
#include <QApplication>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>

#include "app/qt/main_controls.h"
#include "app/qt/main_window.h"
#include "app/qt/sectors_page.h"
#include "app/qt/window_fonts.h"

namespace {

using bootlens::PaneId;

// Lines each pane holds once the sample image is analysed.
const std::map<PaneId, int> kSampleLines = {
    {PaneId::kMBRhex, 32}, {PaneId::kMBRascii, 32}, {PaneId::kPBRhex, 32}, {PaneId::kPBRascii, 32},
    {PaneId::kPart1, 10},  {PaneId::kPart2, 10},    {PaneId::kPart3, 10},  {PaneId::kPart4, 10},
    {PaneId::kResult1, 9}, {PaneId::kResult2, 23},  {PaneId::kSmart, 1},
};

QString Lines(int count) {
  QStringList text;
  for (int i = 0; i < count; ++i) {
    text << QStringLiteral("Field%1 = %2  ( %3h )")
                .arg(i, 2, 10, QLatin1Char('0'))
                .arg(i * 2531, -8)
                .arg(i * 2531, 4, 16, QLatin1Char('0'));
  }
  return text.join(QLatin1Char('\n'));
}

void SetBase(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, colour);
  widget->setPalette(palette);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication::setHighDpiScaleFactorRoundingPolicy(
      Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  if (argc < 2)
    return 2;

  QWidget window;
  window.setFixedSize(bootlens::MainWindow::kClientWidth, bootlens::MainWindow::kClientHeight);
  window.setFont(bootlens::ControlFont(12));
  bootlens::MainControls c;
  c.page_control1 = new QTabWidget;
  c.page_control1->addTab(BuildMainPage(c), QStringLiteral("Main Page"));
  c.page_control1->addTab(BuildMasterBootRecordPage(c), QStringLiteral("Master Boot Record"));
  c.page_control1->addTab(BuildPartitionBootRecordPage(c), QStringLiteral("Partition Boot Record"));
  c.page_control1->addTab(BuildSmartReportPage(c), QStringLiteral("SmartReport"));
  c.page_control1->addTab(BuildDiskMapPage(c), QStringLiteral("Disk Map"));
  // The Sectors page reads its drive only when shown, as in the window.
  c.page_control1->addTab(new bootlens::SectorsPage, QStringLiteral("Sectors"));
  c.page_control1->addTab(BuildAboutPage(c), QStringLiteral("About"));
  auto* box = new QVBoxLayout(&window);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(2);
  box->addWidget(c.page_control1, 1);
  box->addWidget(new QPushButton(QStringLiteral("Exit")));

  for (const auto& [id, pane] : c.panes) {
    SetBase(pane, Qt::white);
    const auto lines = kSampleLines.find(id);
    if (lines != kSampleLines.end())
      pane->setPlainText(Lines(lines->second));
  }
  SetBase(c.panes.at(PaneId::kResult1), window.palette().color(QPalette::ToolTipBase));
  SetBase(c.panes.at(PaneId::kResult2), window.palette().color(QPalette::ToolTipBase));
  SetBase(c.panes.at(PaneId::kPart1), QColor(224, 224, 255));
  c.panel_messages->hide();

  window.show();
  QApplication::processEvents();
  return window.grab().save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
