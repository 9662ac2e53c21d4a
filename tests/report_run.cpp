// SPDX-License-Identifier: Apache-2.0
#include "report_run.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/options.h"
#include "cli/report.h"
#include "test_support.h"

namespace bootlens::test {

// Runs the report as a child process through a shell, or inside the test process, and fills the
// same ReportRun either way. A ReportShell only carries text: Report joins its setup, the program
// and the arguments into one command line.
ReportShell WriteOpenLoggingShell(const std::filesystem::path& folder,
                                  const std::filesystem::path& open_log) {
  // Without a closing semicolon these assignments apply to the report program alone.
  // AddressSanitizer would otherwise object to a library preloaded ahead of its runtime.
  return {folder, "BOOTLENS_OPEN_LOG='" + open_log.string() + "' LD_PRELOAD='" +
                      BOOTLENS_OPEN_GUARD + "' ASAN_OPTIONS=verify_asan_link_order=0"};
}

ReportRun Report(const std::string& args, const ReportShell& shell) {
  TempDir dir;
  // Kept in a folder of its own, so a test that lists shell.folder never finds it there.
  const auto err_file = dir.path() / "stderr";
  // The group keeps standard error in its file whatever RunCommand adds after it.
  std::string command = "{ " + shell.setup + " " + BOOTLENS_REPORT_BINARY + " " + args + " 2>'" +
                        err_file.string() + "'; }";
  if (!shell.folder.empty())
    command = "cd '" + shell.folder.string() + "' && " + command;
  ReportRun run;
  run.status = RunCommand(command, &run.text);
  run.out = SplitLines(run.text);
  const auto err = ReadFileBytes(err_file);
  run.err.assign(err.begin(), err.end());
  return run;
}

ReportRun ReportInProcess(const std::vector<std::string>& args) {
  const ParsedOptions parsed = ParseReportOptions(args);
  ReportRun run;
  if (!parsed.options) {
    // Records the failure without throwing, so the caller still gets a run with status 2.
    ADD_FAILURE() << "the report refuses its options: " << parsed.error;
    run.status = 2;
    run.err = parsed.error;
    return run;
  }
  std::ostringstream out;
  std::ostringstream err;
  run.status = RunReport(*parsed.options, out, err);
  run.text = out.str();
  run.out = SplitLines(run.text);
  run.err = err.str();
  return run;
}

}  // namespace bootlens::test
