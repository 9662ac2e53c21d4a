// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "report_run.h"
#include "test_support.h"

namespace bootlens {
namespace {

using test::Report;
using test::ReportRun;
using test::ReportShell;

// An option that chooses something to print, with what shows that it was printed: a line that
// starts the text it adds (on standard error for --log) and its member of the JSON document.
struct OutputOption {
  std::string args;
  std::string text_marker;
  std::string json_key;
};

const std::vector<OutputOption>& OutputOptions() {
  static const std::vector<OutputOption> options = {
      {"--sector mbr", "Sector 0 at byte 0h: MBR", "sectors"},
      {"--map", "Disk map of ", "partitions"},
      {"--boot", "Boot analysis of ", "boot"},
      {"--scan", "Search of ", "scan"},
      {"--partition 2", "-- PartitionNr 2: NTFS or HPFS --", "partition"},
      {"--boot-record --partition 2", "Boot Record of Partition 2", "boot_record"},
      {"--layout", "Partition Table as the system reports it (libblkid) :", "layout"},
      {"--log", "Log file: ", "log_file"},
      {"--smart", "S.M.A.R.T.  -  Self-Monitoring, Analysis and Reporting Technology", "smart"},
      {"--health", "Verdict                   : UNKNOWN", "health"},
      {"--comment 'a comment'", "a comment", "comment"},
      {"--files p1", "Files of ", "files"},
  };
  return options;
}

bool Printed(const ReportRun& run, const OutputOption& option) {
  const std::vector<std::string>& lines =
      option.args == "--log" ? test::SplitLines(run.err) : run.out;
  return !test::LinesStartingWith(lines, option.text_marker).empty();
}

// Any two outputs asked together are both printed, as text one after the other and as JSON
// in one document; none is dropped for the other.
TEST(ReportOptionPairs, EveryTwoOutputsArePrintedBoth) {
  test::TempDir folder;
  const std::string image = "'" + test::SampleImagePath() + "'";
  const auto& options = OutputOptions();
  for (size_t a = 0; a < options.size(); ++a) {
    for (size_t b = a + 1; b < options.size(); ++b) {
      const std::string args = options[a].args + " " + options[b].args + " ";
      SCOPED_TRACE(args);
      const ReportRun text = Report(args + image, ReportShell{folder.path()});
      EXPECT_EQ(text.status, 0) << text.err;
      EXPECT_TRUE(Printed(text, options[a]));
      EXPECT_TRUE(Printed(text, options[b]));

      const ReportRun json_run = Report("--json " + args + image, ReportShell{folder.path()});
      EXPECT_EQ(json_run.status, 0) << json_run.err;
      const auto document = nlohmann::json::parse(json_run.text, nullptr, false);
      ASSERT_FALSE(document.is_discarded()) << json_run.text.substr(0, 200);
      EXPECT_TRUE(document.contains(options[a].json_key));
      EXPECT_TRUE(document.contains(options[b].json_key));
    }
  }
}

// Options that cannot go together, and ranges that name no sector of the disk, are usage
// errors: exit 2, nothing printed, one line naming what is wrong.
TEST(ReportOptionPairs, RefusedCombinationsAndRangesExitTwo) {
  const std::string image = " '" + test::SampleImagePath() + "'";
  struct Case {
    std::string args;
    std::vector<std::string> named;
  } cases[] = {
      {"--list --map", {"--list", "--map"}},
      {"--list --json", {"--list", "--json"}},
      {"--list --scan", {"--list", "--scan"}},
      {"--list --comment x", {"--list", "--comment"}},
      {"--from 2048 --map", {"--from", "--scan"}},
      {"--count 2 --map", {"--count", "--sector"}},
      {"--scan --from 131072", {"--from 131072", "131071"}},
      {"--scan --to 0x20000", {"--to 131072", "131071"}},
      {"--scan --from 3000 --to 2000", {"--from 3000", "--to 2000"}},
      {"--scan --from p9", {"--from", "partition 9"}},
      {"--scan --from nowhere", {"--from", "'nowhere'"}},
      {"--json --scan --to 200000", {"--to 200000"}},
      {"--map --scan --from 999999", {"--from 999999"}},
      {"--sector 131072", {"--sector"}},
      {"--files p9", {"--files", "partition 9"}},
      {"--json --files 0x20000", {"--files", "131071"}},
      {"--extract p1", {"--extract", "--to"}},
      {"--extract p1 --to . --files p1", {"--extract", "--files"}},
      {"--extract p1 --to . --json", {"--extract", "--json"}},
      {"--deleted --map", {"--deleted", "--extract"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ReportRun run = Report(c.args + image);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.empty());
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    for (const std::string& name : c.named)
      EXPECT_NE(run.err.find(name), std::string::npos) << run.err;
  }
}

// --from and --to read addresses as --sector does: numbers in any base and names of the map.
TEST(ReportOptionPairs, SearchRangeTakesTheAddressFormsOfSector) {
  const std::string image = " '" + test::SampleImagePath() + "'";
  struct Case {
    std::string range;
    std::string searched;
  } cases[] = {
      {"--from 22528 --to 43007", "sectors 22528 to 43007"},
      {"--from 0x5800 --to A7FFh", "sectors 22528 to 43007"},
      {"--from p2 --to p3+-1", ""},
      {"--from p2 --to p3", "sectors 22528 to 43008"},
      {"--from ebr1 --to ebr1+63", "sectors 113008 to 113071"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    const ReportRun run = Report("--scan " + c.range + image);
    if (c.searched.empty()) {
      EXPECT_EQ(run.status, 2);
      continue;
    }
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_FALSE(run.out.empty());
    EXPECT_NE(run.out[0].find(c.searched), std::string::npos) << run.out[0];
  }
}

}  // namespace
}  // namespace bootlens
