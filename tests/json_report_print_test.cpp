#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/options.h"
#include "cli/report.h"
#include "diskio/drive_catalogue.h"
#include "test_support.h"

namespace bootlens {
namespace {

// The report prints its document piece by piece (the partition's lines straight from the
// panes); what it prints must be exactly the library's own pretty form of that document.
TEST(JsonReportPrint, IsTheLibrarysOwnPrettyFormOfTheDocument) {
  ScopedActiveCatalogue catalogue(DriveCatalogue::FromPaths({test::SampleImagePath()}));
  const std::vector<std::vector<std::string>> cases = {
      {"--json"},
      {"--json", "--partition", "1"},
      {"--json", "--partition", "4", "--boot-record", "--layout", "--comment",
       "a \"quoted\"\tcomment"},
      {"--json", "--partition", "2", "--smart"},
      {"--json", "--drive", "3", "--partition", "1"},
  };
  for (const auto& args : cases) {
    std::string joined;
    for (const auto& arg : args)
      joined += arg + ' ';
    SCOPED_TRACE(joined);
    const ParsedOptions parsed = ParseReportOptions(args);
    ASSERT_TRUE(parsed.options) << parsed.error;
    std::ostringstream out;
    std::ostringstream err;
    RunReport(*parsed.options, out, err);
    const nlohmann::json document = nlohmann::json::parse(out.str());
    EXPECT_EQ(out.str(), document.dump(2) + '\n');
    if (parsed.options->partition_given && parsed.options->drive == 0) {
      EXPECT_GT(document.at("partition").at("lines").size(), 20u);
    }
  }
}

}  // namespace
}  // namespace bootlens
