// SPDX-License-Identifier: Apache-2.0
#include "cli/boot_report.h"

#include "app/boot_command.h"
#include "boot/boot_lines.h"
#include "cli/read_failure_lines.h"

namespace bootlens {

// Finds the selected drive and prints its analysis to `out`, then its failures to `err`; `out` is
// flushed first, so on a shared terminal the explanation follows the text it belongs to.
int PrintBootReport(const ReportOptions& options, std::ostream& out, std::ostream& err) {
  const std::optional<DriveBoot> boot = BootOfDrive(options.drive);
  if (!boot) {
    out << "No drive " << options.drive << ".\n";
    out.flush();
    ExplainMissingDrive(err, options.drive);
    return 1;
  }
  for (const auto& line : BootAnalysisLines(boot->analysis))
    out << line << '\n';
  out.flush();
  return ExplainMapReadFailures(err, options.drive, boot->map) ? 1 : 0;
}

}  // namespace bootlens
