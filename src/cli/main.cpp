// SPDX-License-Identifier: Apache-2.0
#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "build_info.h"
#include "cli/options.h"
#include "cli/report.h"
#include "diskio/drive_catalogue.h"
#include "diskio/posix_read.h"
#include "text/terminal_safe_buffer.h"

int main(int argc, char** argv) {
  using namespace bootlens;
  // Everything is printed through the C++ streams: their own buffers, not C stdio's per call.
  std::ios::sync_with_stdio(false);
  // Names and labels from the disk are printed: no control sequence of theirs reaches the
  // terminal.
  TerminalSafeStream safe_out(std::cout);
  TerminalSafeStream safe_err(std::cerr);
  // Only what the report uses of the user's locale: system error texts in their language,
  // the short date of the log's name, and the character set of both.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  std::setlocale(LC_TIME, "");
  const ParsedOptions parsed = ParseReportOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) {
    std::cerr << "bootlens-report: " << parsed.error << " (see --help)\n";
    return 2;
  }
  const ReportOptions& options = *parsed.options;
  if (options.help) {
    std::cout << ReportUsage();
    return 0;
  }
  if (options.version) {
    std::cout << "bootlens-report " << build_info::kVersion << " (" << build_info::kBuildDate
              << ")\n";
    return 0;
  }
  for (const auto& path : options.paths) {
    if (const std::string kind = NonDiskKind(path); !kind.empty()) {
      std::cerr << "bootlens-report: " << path << ": " << kind
                << ", not a disk image or block device\n";
      return 1;
    }
  }
  DriveCatalogue catalogue = options.paths.empty() ? DriveCatalogue::FromSystem()
                                                   : DriveCatalogue::FromPaths(options.paths);
  catalogue.SetSectorSizeOption(options.sector_size);
  if (options.mapfile) {
    if (const std::string error = catalogue.UseRescueMap(0, *options.mapfile); !error.empty()) {
      std::cerr << "bootlens-report: --mapfile " << error << '\n';
      return 2;
    }
  }
  SetActiveCatalogue(std::move(catalogue));
  if (options.list) {
    PrintDriveList(std::cout);
    return 0;
  }
  return RunReport(options, std::cout, std::cerr);
}
