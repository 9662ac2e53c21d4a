// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bootlens::test {

// One run of the report: its exit status, its standard output as printed and as lines, and
// its standard error.
struct ReportRun {
  int status = 0;
  std::string text;
  std::vector<std::string> out;
  std::string err;
};

// Where bootlens-report runs: in `folder` when one is given, after `setup`, shell text put
// before the program (commands ending in ';' or variable assignments).
struct ReportShell {
  std::filesystem::path folder = {};
  std::string setup = {};
};

// A shell in `folder` whose programs record every open with write access into `open_log`
// (the open guard interposer), to show that a command never opens its source for writing.
ReportShell WriteOpenLoggingShell(const std::filesystem::path& folder,
                                  const std::filesystem::path& open_log);

// bootlens-report as a user runs it, with `args` as shell words.
ReportRun Report(const std::string& args, const ReportShell& shell = {});

// The same command line parsed and run in this process, over the drives of the active
// catalogue: scripted drives and devices exist only here.
ReportRun ReportInProcess(const std::vector<std::string>& args);

}  // namespace bootlens::test
