#include <QApplication>
#include <QStyleFactory>
#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "app/qt/main_window.h"
#include "app/qt/screenshot.h"
#include "app/qt/window_options.h"
#include "build_info.h"
#include "diskio/drive_catalogue.h"

namespace {

std::vector<std::string> ArgumentsAfterProgramName() {
  std::vector<std::string> args;
  const QStringList all = QApplication::arguments();
  for (qsizetype i = 1; i < all.size(); ++i)
    args.push_back(all[i].toStdString());
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace bootlens;
  // Forms scale with the screen's pixel density; fractional factors are kept as they are.
  QApplication::setHighDpiScaleFactorRoundingPolicy(
      Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  QApplication app(argc, argv);
  std::setlocale(LC_ALL, "");
  // One look everywhere: Fusion draws the button and pane colours the commands set.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

  const ParsedWindowOptions parsed = ParseWindowOptions(ArgumentsAfterProgramName());
  if (!parsed.options) {
    std::cerr << "bootlens: " << parsed.error << " (see --help)\n";
    return 2;
  }
  const WindowOptions& options = *parsed.options;
  if (options.help) {
    std::cout << WindowUsage();
    return 0;
  }
  if (options.version) {
    std::cout << "bootlens " << build_info::kVersionText << " (" << build_info::kBuildDate << ")\n";
    return 0;
  }
  SetActiveCatalogue(options.paths.empty() ? DriveCatalogue::FromSystem()
                                           : DriveCatalogue::FromPaths(options.paths));

  WindowServices services;
  if (!options.screenshot.empty()) {
    // Nobody is there to press OK: messages go to standard error.
    services.present_message = [](QWidget*, const QString& text) {
      std::cerr << text.toStdString() << '\n';
    };
  }
  MainWindow window(services);
  window.show();
  if (options.screenshot.empty())
    return QApplication::exec();

  const std::string error = SaveScreenshot(window, options);
  if (!error.empty()) {
    std::cerr << "bootlens: " << error << '\n';
    return 1;
  }
  return 0;
}
