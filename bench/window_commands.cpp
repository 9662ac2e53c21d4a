// SPDX-License-Identifier: Apache-2.0
// How long each of the window's commands takes on one disk image, as a user gives them: the
// window's start (its first analysis), each partition button, the system's layout view, the
// S.M.A.R.T. report, the drive health view, the disk map page, the log file, the Sectors page
// and its next-sector button (the slowest and the median of 64 steps through the disk's first
// structures). Each time runs from the click until the window has painted its answer, and is
// printed in milliseconds.
// Usage: window_commands IMAGE   (log files go to the current directory)
#include <time.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/qt/main_window.h"
#include "diskio/drive_catalogue.h"

namespace {

double Milliseconds(bootlens::MainWindow& window, const std::function<void()>& run) {
  QElapsedTimer timer;
  timer.start();
  run();
  QApplication::processEvents();
  window.grab();
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void Time(const char* command, bootlens::MainWindow& window, const std::function<void()>& run) {
  std::printf("%-18s %8.2f ms\n", command, Milliseconds(window, run));
}

double ThreadCpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Steps the Sectors page through `steps` sectors with its next button, each step timed alone:
// the wall time, and the processor time of the window's thread, which other programs on a
// loaded machine do not stretch.
void TimeNextSector(bootlens::MainWindow& window, int steps) {
  auto* next = window.findChild<QToolButton*>(QStringLiteral("ButtonNextSector"));
  std::vector<double> times;
  std::vector<double> cpu_times;
  for (int i = 0; i < steps; ++i) {
    const double cpu = ThreadCpuMilliseconds();
    times.push_back(Milliseconds(window, [next] { next->click(); }));
    cpu_times.push_back(ThreadCpuMilliseconds() - cpu);
  }
  std::sort(times.begin(), times.end());
  std::sort(cpu_times.begin(), cpu_times.end());
  std::printf("%-18s %8.2f ms  (processor %.2f ms)\n", "next sector max", times.back(),
              cpu_times.back());
  std::printf("%-18s %8.2f ms  (processor %.2f ms)\n", "next sector median",
              times[times.size() / 2], cpu_times[cpu_times.size() / 2]);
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
  Time("sectors page", window,
       [&] { c.page_control1->setCurrentIndex(static_cast<int>(PageId::kSectors)); });
  TimeNextSector(window, 64);
  return 0;
}
