// How long each of the window's commands takes on one disk image, as a user gives them: the
// window's start (its first analysis), each partition button, the system's layout view, the
// S.M.A.R.T. report, the drive health view, the disk map page, the log file. Each time runs
// from the click until the window has painted its answer, and is printed in milliseconds.
// Usage: window_commands IMAGE   (log files go to the current directory)
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <cstdio>
#include <functional>

#include "app/qt/main_window.h"
#include "diskio/drive_catalogue.h"

namespace {

void Time(const char* command, bootlens::MainWindow& window, const std::function<void()>& run) {
  QElapsedTimer timer;
  timer.start();
  run();
  QApplication::processEvents();
  window.grab();
  std::printf("%-18s %8.2f ms\n", command, static_cast<double>(timer.nsecsElapsed()) / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace bootlens;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_commands IMAGE\n");
    return 2;
  }
  SetActiveCatalogue(DriveCatalogue::FromPaths({argv[1]}));
  WindowServices quiet;
  quiet.present_message = [](QWidget*, const QString&) {};
  quiet.open_url = [](const QUrl&) {};

  QElapsedTimer start;
  start.start();
  MainWindow window(quiet);
  window.show();
  QApplication::processEvents();
  window.grab();
  std::printf("%-18s %8.2f ms\n", "start", static_cast<double>(start.nsecsElapsed()) / 1e6);

  const MainControls& c = window.Controls();
  for (int n = 1; n <= 4; ++n) {
    const std::string name = "partition " + std::to_string(n);
    Time(name.c_str(), window, [&] { window.Form().AnalyzePartitionsClick(PartitionButton(n)); });
  }
  Time("layout views", window, [&] {
    c.page_control1->setCurrentIndex(static_cast<int>(PageId::kMasterBootRecord));
    c.page_control2->setCurrentIndex(static_cast<int>(MbrPageId::kPartitionTableContent));
    c.button_ioclt->click();
  });
  Time("S.M.A.R.T. report", window, [&] {
    c.page_control1->setCurrentIndex(static_cast<int>(PageId::kSmartReport));
    c.speed_button1->click();
  });
  Time("drive health", window, [&] { c.button_health->click(); });
  Time("disk map", window,
       [&] { c.page_control1->setCurrentIndex(static_cast<int>(PageId::kDiskMap)); });
  Time("log file", window, [&] { c.button_log_file->click(); });
  return 0;
}
