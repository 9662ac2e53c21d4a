// Proposals for finds that do not fit the table the evidence suggests as they are: each must
// still apply with sfdisk to a blank disk of its size, keep every find it can, and say what it
// changed or left out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "scan/sfdisk_proposal.h"
#include "test_support.h"

namespace bootlens {
namespace {

const std::string kPath = "PATH=\"$PATH:/usr/sbin:/sbin\" ";
constexpr uint64_t kDiskSectors = 131072;  // 64 MiB

ScanFind Volume(uint64_t start, uint64_t sectors, const std::string& type = "ext4") {
  ScanFind find;
  find.start = start;
  find.sectors = sectors;
  find.type = type;
  return find;
}

ScanFind Logical(uint64_t start, uint64_t sectors, uint64_t record) {
  ScanFind find = Volume(start, sectors, "");
  find.logical = true;
  find.table_sector = record;
  find.proposed_type = "83";
  return find;
}

struct Made {
  uint64_t start;
  uint64_t size;
};

struct MisfitCase {
  std::string name;
  std::vector<ScanFind> found;
  std::string label;       // what the proposal must be
  std::vector<Made> made;  // the partitions sfdisk makes from it, extended ones left out
  std::string note;        // a note it must bring; empty: none
};

TEST(ScanSfdiskProposal, MisfitFindsStillMakeATableThatApplies) {
  if (!test::HaveTool("sfdisk"))
    GTEST_SKIP() << "missing tool: sfdisk";
  const std::vector<MisfitCase> cases = {
      {"a volume claiming more than the disk holds",
       {Volume(2048, 200000)},
       "dos",
       {{2048, kDiskSectors - 2048}},
       "past the end of the disk"},
      {"a volume past the disk's end",
       {Volume(2048, 4096), Volume(140000, 4096)},
       "dos",
       {{2048, 4096}},
       "left out"},
      {"a volume reaching into the next",
       {Volume(2048, 10000), Volume(10240, 4096)},
       "dos",
       {{2048, 8192}, {10240, 4096}},
       "reaches into the partition at 10240"},
      // The fourth would have to become a logical partition in an extended one starting in the
      // third: no MBR holds that.
      {"four adjacent volumes and a logical",
       {Volume(2048, 2048), Volume(4096, 2048), Volume(6144, 2048), Volume(8192, 2048),
        Logical(20480, 2048, 20479)},
       "gpt",
       {{2048, 2048}, {4096, 2048}, {6144, 2048}, {8192, 2048}, {20480, 2048}},
       "do not fit an MBR"},
      // Logical partitions with no sector between them for the second one's record.
      {"adjacent logical partitions",
       {Logical(4096, 2048, 4095), Logical(6144, 2048, 0)},
       "gpt",
       {{4096, 2048}, {6144, 2048}},
       "do not fit an MBR"},
      {"logical partitions with room for their records",
       {Volume(2048, 2048), Logical(4097, 2047, 4096), Logical(6145, 2047, 6144)},
       "dos",
       {{2048, 2048}, {4097, 2047}, {6145, 2047}},
       ""},
  };
  test::TempDir dir;
  for (const MisfitCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProposalFacts facts;
    facts.disk_sectors = kDiskSectors;
    const SfdiskProposal proposal = ProposeSfdiskScript(c.found, facts);
    std::string notes;
    for (const std::string& note : proposal.notes)
      notes += "# " + note + "\n";
    const std::string seen = notes + proposal.script;
    EXPECT_EQ(proposal.label, c.label) << seen;
    if (c.note.empty())
      EXPECT_TRUE(proposal.notes.empty()) << seen;
    else
      EXPECT_NE(notes.find(c.note), std::string::npos) << seen;

    const auto blank = dir.path() / "blank.img";
    std::filesystem::remove(blank);
    std::ofstream(blank).close();
    std::filesystem::resize_file(blank, kDiskSectors * 512);
    const auto script = dir.path() / "proposal.sfdisk";
    std::ofstream(script) << proposal.script;
    std::string output;
    ASSERT_EQ(test::RunCommand(kPath + "sfdisk --no-reread --no-tell-kernel '" + blank.string() +
                                   "' < '" + script.string() + "'",
                               &output),
              0)
        << output << seen;
    std::string listing;
    ASSERT_EQ(test::RunCommand(kPath + "sfdisk -J '" + blank.string() + "'", &listing), 0);
    std::vector<std::pair<uint64_t, uint64_t>> made;
    const nlohmann::json table = nlohmann::json::parse(listing);
    for (const auto& p : table["partitiontable"]["partitions"]) {
      const std::string type = p.value("type", "");
      if (type != "5" && type != "f")
        made.emplace_back(p["start"].get<uint64_t>(), p["size"].get<uint64_t>());
    }
    std::vector<std::pair<uint64_t, uint64_t>> expected;
    for (const Made& m : c.made)
      expected.emplace_back(m.start, m.size);
    EXPECT_EQ(made, expected) << seen;
  }
}

}  // namespace
}  // namespace bootlens
