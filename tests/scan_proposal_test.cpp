// SPDX-License-Identifier: Apache-2.0
// The search's proposed table, applied: each damaged sample disk's proposal is written by
// sfdisk to a blank disk of the same size, and what sfdisk lists there is held against what it
// listed for the disk before the damage, as far as the damage left the disk describing it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>

#include "diskio/image_file_source.h"
#include "scan/search_disk.h"
#include "test_support.h"

namespace bootlens {
namespace {

using nlohmann::json;

const std::string kPath = "PATH=\"$PATH:/usr/sbin:/sbin\" ";
constexpr uint64_t kTrackSlack = 63;

// What of the table the damage left for the proposal to know.
enum class Described {
  kAll,    // every field of every partition not lost
  kNoMbr,  // sector 0 gone: the boot flag and the extended partition's type and size with it
  kNoGpt,  // both GPT headers gone: types, names, GUIDs and attributes with them
};

struct ProposalCase {
  std::string name;
  std::string image;
  std::function<void(const std::filesystem::path&)> damage;
  Described described = Described::kAll;
  std::vector<uint64_t> lost;   // starts of partitions no surviving structure names
  uint64_t keep_sectors = 0;    // the disk cut to this many sectors; 0: not cut
  std::string note;             // a proposal note the case must bring
  bool outside_tables = false;  // every find must be "not in a table"
};

json SfdiskTable(const std::filesystem::path& image) {
  std::string output;
  EXPECT_EQ(test::RunCommand(kPath + "sfdisk -J '" + image.string() + "'", &output), 0) << output;
  const json table = json::parse(output, nullptr, false);
  return table.is_discarded() ? json::object() : table["partitiontable"];
}

void WriteAt(const std::filesystem::path& image, uint64_t sector, const std::vector<char>& bytes) {
  std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(sector * 512));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file.good()) << image;
}

std::function<void(const std::filesystem::path&)> Zero(uint64_t first, uint64_t count) {
  return [=](const std::filesystem::path& image) {
    WriteAt(image, first, std::vector<char>(count * 512, 0));
  };
}

// Bytes as dm-crypt or dd from /dev/urandom leave them, the same on every run.
std::function<void(const std::filesystem::path&)> Scramble(uint64_t first, uint64_t count) {
  return [=](const std::filesystem::path& image) {
    std::mt19937 random(26);
    std::vector<char> bytes(count * 512);
    for (char& b : bytes)
      b = static_cast<char>(random());
    WriteAt(image, first, bytes);
  };
}

// A small FAT file system made by mkfs.fat, stored at `sector` as an image file in a partition
// would lie.
std::function<void(const std::filesystem::path&)> StoreFatImage(uint64_t sector) {
  return [=](const std::filesystem::path& image) {
    const auto fat = image.parent_path() / "stored-fat.img";
    std::filesystem::remove(fat);
    std::string output;
    ASSERT_EQ(test::RunCommand(kPath + "mkfs.fat -C -n STORED '" + fat.string() + "' 512", &output),
              0)
        << output;
    const std::vector<uint8_t> bytes = test::ReadFileBytes(fat);
    WriteAt(image, sector, std::vector<char>(bytes.begin(), bytes.end()));
  };
}

// The backup GPT of another layout at the disk's end, as a tool that wrote a new MBR over a
// GPT disk without wiping the GPT leaves it: a GPT made by sgdisk on a disk of the same size.
std::function<void(const std::filesystem::path&)> LeaveBackupGptOfAnotherLayout() {
  return [](const std::filesystem::path& image) {
    const auto other = image.parent_path() / "other-layout.img";
    std::filesystem::remove(other);
    std::ofstream(other).close();
    const uint64_t sectors = std::filesystem::file_size(image) / 512;
    std::filesystem::resize_file(other, sectors * 512);
    std::string output;
    ASSERT_EQ(test::RunCommand(
                  kPath + "sgdisk -n 1:2048:+100000 -t 1:8300 '" + other.string() + "'", &output),
              0)
        << output;
    const std::vector<uint8_t> bytes = test::ReadFileBytes(other);
    WriteAt(image, sectors - 33, std::vector<char>(bytes.end() - 33 * 512, bytes.end()));
  };
}

std::function<void(const std::filesystem::path&)> Both(
    std::function<void(const std::filesystem::path&)> a,
    std::function<void(const std::filesystem::path&)> b) {
  return [=](const std::filesystem::path& image) {
    a(image);
    b(image);
  };
}

bool IsExtended(const json& p) {
  const std::string type = p.value("type", "");
  return type == "5" || type == "f" || type == "85";
}

const json* AtStart(const json& partitions, uint64_t start) {
  for (const json& p : partitions) {
    if (p["start"].get<uint64_t>() == start)
      return &p;
  }
  return nullptr;
}

std::string FindsText(const ScanResult& result) {
  std::string text = "proposed:\n" + result.proposed_sfdisk;
  for (const std::string& note : result.proposal_notes)
    text += "# " + note + "\n";
  for (const ScanFind& f : result.found)
    text += "find " + f.type + " at " + std::to_string(f.start) + "+" + std::to_string(f.sectors) +
            "\n";
  for (const ScanDrop& d : result.dropped)
    text += "dropped " + d.what + ": " + d.reason + "\n";
  return text;
}

TEST(ScanProposal, AppliedProposalGivesBackWhatTheDiskDescribes) {
  if (!test::HaveTool("sfdisk") || !test::HaveTool("mkfs.fat") || !test::HaveTool("sgdisk"))
    GTEST_SKIP() << "missing tool: sfdisk, mkfs.fat or sgdisk";
  const std::string mbr = test::SampleImagePath();
  const std::string gpt = BOOTLENS_GPT_SAMPLE_IMAGE;
  const uint64_t gpt_last = (uint64_t{64} << 20) / 512 - 1;
  // The sample disk: primaries at 2048 (FAT16, bootable), 22528 (NTFS), 43008 (FAT32); an
  // extended partition at 113008 to the end, its first record there, holding logicals of no
  // file system at 113072 (83h), 117232 (06h) and 121392 (82h), whose records lie a sector
  // before them. The GPT sample: eight entries, the second Microsoft reserved at 73728 and the
  // last BIOS boot at 120832, both empty.
  const std::vector<ProposalCase> cases = {
      {"MBR sample undamaged", mbr, nullptr, Described::kAll, {}, 0, "", false},
      {"MBR sample, sector 0 zeroed and a logical's first MiB overwritten",
       mbr,
       Both(Zero(0, 1), Scramble(117232, 2048)),
       Described::kNoMbr,
       {},
       0,
       "",
       false},
      // The stored file system lies at a place partitions start: the logical that holds it
      // must not give way to it.
      {"MBR sample, a logical's first MiB overwritten and a FAT image stored in it",
       mbr,
       Both(Scramble(117232, 2048), StoreFatImage(117232 + 2048 + 8)),
       Described::kAll,
       {},
       0,
       "",
       false},
      {"MBR sample over the backup GPT of an older layout",
       mbr,
       LeaveBackupGptOfAnotherLayout(),
       Described::kAll,
       {},
       0,
       "",
       false},
      {"MBR sample, first extended boot record zeroed",
       mbr,
       Zero(113008, 1),
       Described::kAll,
       {113072},
       0,
       "",
       false},
      {"MBR sample cut short inside its last logical",
       mbr,
       nullptr,
       Described::kAll,
       {},
       123000,
       "past the end of the disk",
       false},
      {"GPT sample undamaged", gpt, nullptr, Described::kAll, {}, 0, "", false},
      {"GPT sample, primary copy zeroed", gpt, Zero(1, 33), Described::kAll, {}, 0, "", false},
      {"GPT sample cut short inside its last partition",
       gpt,
       nullptr,
       Described::kAll,
       {},
       122000,
       "past the end of the disk",
       false},
      {"GPT sample, both headers zeroed",
       gpt,
       Both(Zero(1, 1), Zero(gpt_last, 1)),
       Described::kNoGpt,
       {73728, 120832},
       0,
       "",
       true},
  };
  test::TempDir dir;
  for (const ProposalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = dir.path() / "damaged.img";
    std::filesystem::remove(image);
    test::CopySparse(c.image, image);
    const json truth = SfdiskTable(image);
    ASSERT_TRUE(truth.contains("partitions"));
    if (c.damage)
      c.damage(image);
    if (c.keep_sectors != 0)
      std::filesystem::resize_file(image, c.keep_sectors * 512);
    const uint64_t disk_sectors = std::filesystem::file_size(image) / 512;

    const DiskContext disk =
        MakeDiskContext(std::make_shared<ImageFileSource>(image.string()), 512);
    const ScanResult result = SearchDisk(disk, ScanOptions{}, nullptr);
    const std::string seen = FindsText(result);
    ASSERT_EQ(result.proposed_label, truth["label"].get<std::string>()) << seen;

    // Applied to a blank disk of the damaged one's size; sfdisk writes only that scratch file.
    const auto blank = dir.path() / "blank.img";
    std::filesystem::remove(blank);
    std::ofstream(blank).close();
    std::filesystem::resize_file(blank, disk_sectors * 512);
    const auto script = dir.path() / "proposal.sfdisk";
    std::ofstream(script) << result.proposed_sfdisk;
    std::string output;
    ASSERT_EQ(test::RunCommand(kPath + "sfdisk --no-reread --no-tell-kernel '" + blank.string() +
                                   "' < '" + script.string() + "'",
                               &output),
              0)
        << output << seen;
    const json made = SfdiskTable(blank);
    ASSERT_TRUE(made.contains("partitions")) << seen;

    const bool is_gpt = truth["label"] == "gpt";
    const uint64_t last_usable = is_gpt ? disk_sectors - 34 : disk_sectors - 1;
    size_t expected = 0;
    uint64_t extended_start = UINT64_MAX;
    for (const json& p : truth["partitions"]) {
      if (IsExtended(p))
        extended_start = p["start"].get<uint64_t>();
    }
    for (const json& want : truth["partitions"]) {
      const uint64_t start = want["start"].get<uint64_t>();
      if (std::find(c.lost.begin(), c.lost.end(), start) != c.lost.end())
        continue;
      ++expected;
      SCOPED_TRACE("partition at " + std::to_string(start));
      const json* got = AtStart(made["partitions"], start);
      ASSERT_NE(got, nullptr) << seen;
      const bool extended = IsExtended(want);
      if (extended && c.described == Described::kNoMbr) {
        EXPECT_TRUE(IsExtended(*got)) << seen;
        continue;
      }
      const uint64_t size =
          std::min(start + want["size"].get<uint64_t>() - 1, last_usable) - start + 1;
      // Where no table gives the size any more, the volume's own does: mkfs.fat leaves the
      // end of a partition that is not a whole number of its tracks unused.
      const bool sized_by_table = c.described == Described::kAll ||
                                  (c.described == Described::kNoMbr && start > extended_start);
      if (sized_by_table) {
        EXPECT_EQ((*got)["size"].get<uint64_t>(), size) << seen;
      } else {
        EXPECT_LE((*got)["size"].get<uint64_t>(), size) << seen;
        EXPECT_GE((*got)["size"].get<uint64_t>() + kTrackSlack, size) << seen;
      }
      if (c.described == Described::kNoGpt)
        continue;
      EXPECT_EQ((*got)["type"], want["type"]) << seen;
      if (c.described == Described::kAll) {
        EXPECT_EQ(got->value("bootable", false), want.value("bootable", false)) << seen;
        EXPECT_EQ(got->value("name", ""), want.value("name", "")) << seen;
        EXPECT_EQ(got->value("attrs", ""), want.value("attrs", "")) << seen;
        if (want.contains("uuid")) {
          EXPECT_EQ((*got)["uuid"], want["uuid"]) << seen;
        }
      }
    }
    // Nothing made up.
    EXPECT_EQ(made["partitions"].size(), expected) << seen;
    if (c.described == Described::kAll && c.lost.empty()) {
      EXPECT_EQ(made["id"], truth["id"]) << seen;
    }
    if (!c.note.empty()) {
      const bool noted = std::any_of(
          result.proposal_notes.begin(), result.proposal_notes.end(),
          [&c](const std::string& note) { return note.find(c.note) != std::string::npos; });
      EXPECT_TRUE(noted) << seen;
    }
    if (c.outside_tables) {
      for (const ScanFind& f : result.found)
        EXPECT_EQ(f.in_table, TableCover::kNone) << f.type << " at " << f.start;
    }
  }
}

}  // namespace
}  // namespace bootlens
