// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "diskio/drive_catalogue.h"
#include "report_run.h"
#include "test_support.h"

namespace bootlens {
namespace {

// The report prints its document piece by piece (the partition's lines straight from the
// panes); what it prints must be exactly the library's own pretty form of that document.
TEST(JsonReportPrint, IsTheLibrarysOwnPrettyFormOfTheDocument) {
  ScopedActiveCatalogue catalogue(DriveCatalogue::FromPaths({test::SampleImagePath()}));
  const struct {
    std::vector<std::string> args;
    bool partition_lines;  // a partition of a drive that exists: its lines are in the document
  } cases[] = {
      {{"--json"}, false},
      {{"--json", "--partition", "1"}, true},
      {{"--json", "--partition", "4", "--boot-record", "--layout", "--comment",
        "a \"quoted\"\tcomment"},
       true},
      {{"--json", "--partition", "2", "--smart"}, true},
      {{"--json", "--drive", "3", "--partition", "1"}, false},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& arg : c.args)
      joined += arg + ' ';
    SCOPED_TRACE(joined);
    const test::ReportRun run = test::ReportInProcess(c.args);
    const nlohmann::json document = nlohmann::json::parse(run.text);
    EXPECT_EQ(run.text, document.dump(2) + '\n');
    if (c.partition_lines) {
      EXPECT_GT(document.at("partition").at("lines").size(), 20u);
    }
  }
}

}  // namespace
}  // namespace bootlens
