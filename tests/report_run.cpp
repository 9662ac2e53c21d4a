#include "report_run.h"

#include "test_support.h"

namespace bootlens::test {

ReportRun Report(const std::string& args) {
  TempDir dir;
  const auto err_file = dir.path() / "stderr";
  std::string out;
  ReportRun run;
  // The group keeps standard error in its file whatever RunCommand adds after it.
  run.status = RunCommand(
      "{ " + std::string(BOOTLENS_REPORT_BINARY) + " " + args + " 2>'" + err_file.string() + "'; }",
      &out);
  run.out = SplitLines(out);
  const auto err = ReadFileBytes(err_file);
  run.err.assign(err.begin(), err.end());
  return run;
}

}  // namespace bootlens::test
