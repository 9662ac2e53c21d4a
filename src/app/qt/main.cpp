// SPDX-License-Identifier: Apache-2.0
#include <QApplication>
#include <QStyleFactory>
#include <algorithm>
#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "app/qt/drive_access.h"
#include "app/qt/main_window.h"
#include "app/qt/screenshot.h"
#include "app/qt/udisks_descriptor_request.h"
#include "app/qt/window_fonts.h"
#include "app/qt/window_options.h"
#include "app/sector_zero_failure.h"
#include "build_info.h"
#include "diskio/drive_catalogue.h"
#include "text/terminal_safe_buffer.h"

namespace {

std::vector<std::string> ArgumentsAfterProgramName() {
  std::vector<std::string> args;
  const QStringList all = QApplication::arguments();
  for (qsizetype i = 1; i < all.size(); ++i)
    args.push_back(all[i].toStdString());
  return args;
}

bool HaveDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Help, version and usage errors need no window: they are answered before the toolkit
// starts, so that they work without a display. Returns the exit status, or -1 to go on.
int AnswerWithoutWindow(const std::vector<std::string>& args) {
  const bootlens::ParsedWindowOptions parsed = bootlens::ParseWindowOptions(args);
  const bool platform_chosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
  if (!parsed.options) {
    // It may be one of Qt's own arguments, which the toolkit removes once it runs; without a
    // display the toolkit will not run, and the error stands.
    if (platform_chosen || HaveDisplay())
      return -1;
    std::cerr << "bootlens: " << parsed.error << " (see --help)\n";
    return 2;
  }
  if (parsed.options->help) {
    std::cout << bootlens::WindowUsage();
    return 0;
  }
  if (parsed.options->version) {
    std::cout << "bootlens " << bootlens::build_info::kVersion << " ("
              << bootlens::build_info::kBuildDate << ")\n";
    return 0;
  }
  if (platform_chosen)
    return -1;
  // A screenshot is drawn off screen: no window flashes up, and it works on a machine
  // without a display.
  if (!parsed.options->screenshot.empty()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  } else if (!HaveDisplay()) {
    std::cerr << "bootlens: no display (DISPLAY and WAYLAND_DISPLAY are unset); "
                 "bootlens-report prints the same analysis as text\n";
    return 1;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace bootlens;
  // Messages printed instead of shown may quote names from the disk.
  TerminalSafeStream safe_err(std::cerr);
  if (const int status = AnswerWithoutWindow(std::vector<std::string>(argv + 1, argv + argc));
      status >= 0)
    return status;
  // Forms scale with the screen's pixel density; fractional factors are kept as they are.
  QApplication::setHighDpiScaleFactorRoundingPolicy(
      Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  QApplication app(argc, argv);
  // System error texts in the user's language.
  std::setlocale(LC_ALL, "");
  // One look everywhere: Fusion draws the button and pane colours the commands set.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  // The window's controls are made in its font rather than changed to it when they join the
  // window, which lays each of them out again; dialogs and tooltips share it.
  QApplication::setFont(ControlFont(12));

  const ParsedWindowOptions parsed = ParseWindowOptions(ArgumentsAfterProgramName());
  if (!parsed.options) {
    std::cerr << "bootlens: " << parsed.error << " (see --help)\n";
    return 2;
  }
  const WindowOptions& options = *parsed.options;
  DriveCatalogue catalogue = options.paths.empty() ? DriveCatalogue::FromSystem()
                                                   : DriveCatalogue::FromPaths(options.paths);
  catalogue.SetSectorSizeOption(options.sector_size);
  if (options.mapfile) {
    if (const std::string error = catalogue.UseRescueMap(0, *options.mapfile); !error.empty()) {
      std::cerr << "bootlens: --mapfile " << error << '\n';
      return 2;
    }
  }
  // Disks this user may not open are read through a descriptor udisks2 hands over.
  DriveAccess access = ReachRefusedDrives(catalogue, [](const std::string& node) {
    return RequestDescriptorFromUdisks(QDBusConnection::systemBus(), node);
  });
  SetActiveCatalogue(std::move(access.catalogue));

  WindowServices services;
  if (!options.screenshot.empty()) {
    // Nobody is there to press OK: messages go to standard error.
    services.present_message = [](QWidget*, const QString& text) {
      std::cerr << text.toStdString() << '\n';
    };
  }
  MainWindow window(services);
  window.show();
  if (!access.advice.empty())
    services.present_message(&window, QString::fromStdString(access.advice));
  if (options.screenshot.empty())
    return QApplication::exec();

  const std::string error = SaveScreenshot(window, options);
  if (!error.empty()) {
    std::cerr << "bootlens: " << error << '\n';
    return 1;
  }
  // The picture shows the failure too, but a script must not take it for a disk's. What would
  // give access was said already when udisks2 could not.
  const std::vector<std::string> failure = SectorZeroFailureLines(0);
  const size_t said = access.advice.empty() ? failure.size() : std::min<size_t>(failure.size(), 1);
  for (size_t i = 0; i < said; ++i)
    std::cerr << "bootlens: " << failure[i] << '\n';
  return failure.empty() ? 0 : 1;
}
