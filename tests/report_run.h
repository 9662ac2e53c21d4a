#pragma once

#include <string>
#include <vector>

namespace bootlens::test {

// One run of bootlens-report with `args` (shell words): its exit status, its standard output
// as lines and its standard error as text.
struct ReportRun {
  int status = 0;
  std::vector<std::string> out;
  std::string err;
};
ReportRun Report(const std::string& args);

}  // namespace bootlens::test
