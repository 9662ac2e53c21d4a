// SPDX-License-Identifier: Apache-2.0
// Proposals for finds that do not fit the table the evidence suggests as they are: each must
// still apply with sfdisk to a blank disk of its size, keep every find it can, and say what it
// changed or left out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "scan/search_disk.h"
#include "scan/sfdisk_proposal.h"
#include "test_disk_image.h"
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

using Extents = std::vector<std::pair<uint64_t, uint64_t>>;

// The partitions sfdisk makes from `script` on a blank disk of `sectors`, extended ones left
// out; sfdisk writes only that scratch file.
Extents Applied(const std::string& script, uint64_t sectors, const std::filesystem::path& dir,
                const std::string& seen) {
  const auto blank = dir / "blank.img";
  std::filesystem::remove(blank);
  std::ofstream(blank).close();
  std::filesystem::resize_file(blank, sectors * 512);
  const auto script_file = dir / "proposal.sfdisk";
  std::ofstream(script_file) << script;
  std::string output;
  const int status = test::RunCommand(kPath + "sfdisk --no-reread --no-tell-kernel '" +
                                          blank.string() + "' < '" + script_file.string() + "'",
                                      &output);
  EXPECT_EQ(status, 0) << output << seen;
  std::string listing;
  if (status != 0 || test::RunCommand(kPath + "sfdisk -J '" + blank.string() + "'", &listing) != 0)
    return {};
  Extents made;
  const nlohmann::json table = nlohmann::json::parse(listing);
  for (const auto& p : table["partitiontable"]["partitions"]) {
    const std::string type = p.value("type", "");
    if (type != "5" && type != "f")
      made.emplace_back(p["start"].get<uint64_t>(), p["size"].get<uint64_t>());
  }
  return made;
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

    const auto made = Applied(proposal.script, kDiskSectors, dir.path(), seen);
    Extents expected;
    for (const Made& m : c.made)
      expected.emplace_back(m.start, m.size);
    EXPECT_EQ(made, expected) << seen;
  }
}

// The chain of the MBR's extended partition loops (its second record links to itself), and a
// third record links past every disk: the search ends, keeps the logical partitions the
// records name, and its proposal still applies.
TEST(ScanSfdiskProposal, LoopingChainBehindAnIntactMbr) {
  if (!test::HaveTool("sfdisk"))
    GTEST_SKIP() << "missing tool: sfdisk";
  constexpr uint64_t kSectors = 16384;
  test::DiskBytes disk(kSectors);
  disk.PutMbr({test::EntrySpec{0x80, 0x83, 2048, 4000}, test::EntrySpec{0, 0x05, 8000, 8000}});
  disk.PutEbr(8000, test::EntrySpec{0, 0x83, 63, 900}, test::EntrySpec{0, 0x05, 1000, 1000});
  disk.PutEbr(9000, test::EntrySpec{0, 0x83, 63, 900}, test::EntrySpec{0, 0x05, 1000, 1000});
  disk.PutEbr(12000, test::EntrySpec{0, 0x83, 63, 900},
              test::EntrySpec{0, 0x05, 0xFFFFFFF0, 0xFFFFFFFF});
  const ScanResult result =
      SearchDisk(test::ContextOf(test::ScriptedDrive(disk)), ScanOptions{}, nullptr);
  std::string seen = result.proposed_sfdisk;
  for (const ScanDrop& d : result.dropped)
    seen += "dropped " + d.what + ": " + d.reason + "\n";
  ASSERT_EQ(result.proposed_label, "dos") << seen;
  EXPECT_NE(seen.find("start=2048, size=4000, type=83, bootable"), std::string::npos) << seen;
  EXPECT_NE(seen.find("start=8000, size=8000, type=5"), std::string::npos) << seen;
  // The chain is broken (it never ends), so the record it does not reach is trusted too.
  test::TempDir dir;
  EXPECT_EQ(Applied(result.proposed_sfdisk, kSectors, dir.path(), seen),
            (Extents{{2048, 4000}, {8063, 900}, {9063, 900}, {12063, 900}}));
}

}  // namespace
}  // namespace bootlens
