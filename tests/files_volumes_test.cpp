// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "files_volumes.h"
#include "report_run.h"
#include "test_support.h"

namespace bootlens {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::Report;
using test::ReportRun;

// One tree, and each volume type filled with it once for all the tests.
class FilesOnVolume : public ::testing::TestWithParam<std::string> {
 protected:
  // Only the tree is written here, once for the suite. The volumes are made by Volume when a test
  // first asks for them, so a run filtered to one type does not build the others.
  static void SetUpTestSuite() {
    work_ = new test::TempDir();
    entries_ = new test::TreeEntries(test::WriteTree(work_->path() / "tree"));
    images_ = new std::map<std::string, std::pair<fs::path, std::string>>();
  }
  static void TearDownTestSuite() {
    delete images_;
    delete entries_;
    delete work_;
  }

  // The volume of this test's type, or why it cannot be made here.
  static std::pair<fs::path, std::string> Volume(const std::string& type) {
    // The reason is stored beside the path, so a type that cannot be made here is tried once and
    // its second test skips with the same words. An empty reason lets the test go on.
    auto found = images_->find(type);
    if (found == images_->end()) {
      const fs::path image = work_->path() / (type + ".img");
      const std::string why = test::MakeVolume(type, image, work_->path() / "tree");
      found = images_->emplace(type, std::make_pair(image, why)).first;
    }
    return found->second;
  }

  static fs::path Tree() { return work_->path() / "tree"; }
  static const test::TreeEntries& Entries() { return *entries_; }

  static test::TempDir* work_;
  static test::TreeEntries* entries_;
  static std::map<std::string, std::pair<fs::path, std::string>>* images_;
};

test::TempDir* FilesOnVolume::work_ = nullptr;
test::TreeEntries* FilesOnVolume::entries_ = nullptr;
std::map<std::string, std::pair<fs::path, std::string>>* FilesOnVolume::images_ = nullptr;

std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// Times are printed in UTC whatever the machine's zone, so they can be compared with
// kTreeTimeText.
const test::ReportShell kUtc{{}, "TZ=UTC"};

json FilesOf(const ReportRun& run) {
  // With exceptions turned off, bad JSON comes back as a discarded value. That becomes a test
  // failure showing the first 300 characters of the output instead of an exception.
  const json document = json::parse(run.text, nullptr, false);
  EXPECT_FALSE(document.is_discarded()) << run.text.substr(0, 300);
  return document.is_discarded() ? json() : document["files"];
}

// The live entries of the listing that stand for files and directories (not the file system's
// own structures, not ext4's lost+found).
test::TreeEntries LiveEntries(const json& files) {
  // Made in the same form as WriteTree's map, so the two can be compared with ==. Directories get
  // size 0 there, and the size a file system gives its own directories differs by type, so it is
  // dropped here.
  test::TreeEntries live;
  for (const json& entry : files["entries"]) {
    const std::string kind = entry["kind"];
    if (entry["deleted"] || kind == "other" || entry["path"] == "/lost+found")
      continue;
    live[entry["path"]] = {kind, kind == "dir" ? 0 : entry["size"].get<uint64_t>()};
  }
  return live;
}

// MakeVolume fills ext4 while creating it and deletes nothing there, so the checks on deleted
// files do not apply to it.
bool DeletedCanBeMade(const std::string& type) {
  return type != "ext4";
}

TEST_P(FilesOnVolume, ListsEveryPathKindAndSize) {
  const auto [image, why] = Volume(GetParam());
  if (!why.empty())
    GTEST_SKIP() << why;
  const ReportRun run = Report("--json --files 0 " + Quoted(image), kUtc);
  ASSERT_EQ(run.status, 0) << run.err;
  const json files = FilesOf(run);
  EXPECT_EQ(files["volume"]["type"], GetParam());
  EXPECT_EQ(files["volume"]["label"], "FILES");
  EXPECT_EQ(files["volume"]["start"], 0);
  EXPECT_TRUE(files["errors"].empty()) << files["errors"];

  const test::TreeEntries live = LiveEntries(files);
  for (const auto& [path, expected] : Entries()) {
    SCOPED_TRACE(path);
    const auto found = live.find(path);
    // An assertion that ends the test, because the iterator is dereferenced right below.
    ASSERT_NE(found, live.end());
    EXPECT_EQ(found->second.kind, expected.kind);
    if (expected.kind == "file") {
      EXPECT_EQ(found->second.size, expected.size);
    }
  }
  // Each expected path was found above, so equal counts mean that the listing holds no further
  // live path.
  EXPECT_EQ(live.size(), Entries().size());
  for (const json& entry : files["entries"]) {
    EXPECT_FALSE(entry["damaged"]) << entry["path"];
    if (entry["path"] == "/notes.txt") {
      EXPECT_EQ(entry["modified"], test::kTreeTimeText);
    }
  }
  if (DeletedCanBeMade(GetParam())) {
    int deleted = 0;
    for (const json& entry : files["entries"]) {
      // Counted by kind and size (46 bytes), not by name: FAT overwrites the first character of a
      // deleted name, so "/deleted.txt" cannot be relied on.
      if (entry["deleted"] && entry["kind"] == "file" &&
          entry["size"] == std::string(test::kDeletedContent).size())
        ++deleted;
    }
    EXPECT_EQ(deleted, 1) << files["entries"].dump().substr(0, 2000);
  }

  // The text listing: one line per entry after the heading, the same entries.
  const ReportRun text = Report("--files 0 " + Quoted(image), kUtc);
  ASSERT_EQ(text.status, 0) << text.err;
  ASSERT_FALSE(text.out.empty());
  EXPECT_NE(text.out[0].find(GetParam()), std::string::npos) << text.out[0];
  // One heading plus one line per entry, with deleted entries and the file system's own structures
  // counted too, since the JSON list is taken unfiltered.
  EXPECT_EQ(text.out.size(), files["entries"].size() + 1);
  EXPECT_TRUE(test::HasLine(text.out, "file         3145728  " + std::string(test::kTreeTimeText) +
                                          "  -               /big.bin"));

  // From a directory down: only what lies under it, as a separate word or after ':'.
  for (const std::string where : {"0 /a", "0:/a/"}) {
    const ReportRun part = Report("--json --files " + where + " " + Quoted(image), kUtc);
    ASSERT_EQ(part.status, 0) << part.err;
    std::set<std::string> paths;
    // The document part is held in a variable because a loop directly over
    // FilesOf(part)["entries"] would refer into a temporary that is gone before the first pass.
    const json listed = FilesOf(part);
    for (const json& entry : listed["entries"])
      paths.insert(entry["path"]);
    // The starting directory /a is not listed itself, and the trailing slash in "0:/a/" makes no
    // difference.
    EXPECT_EQ(paths, (std::set<std::string>{"/a/b", "/a/b/c", "/a/b/c/deep.txt"}));
  }
}

TEST_P(FilesOnVolume, CopiesEveryFileByteForByteWithItsTime) {
  const auto [image, why] = Volume(GetParam());
  if (!why.empty())
    GTEST_SKIP() << why;
  test::TempDir out;
  // A file already there keeps its place: the copy's takes a number.
  std::ofstream(out.path() / "notes.txt") << "mine";
  // No --deleted here, so the check for deleted.txt further down shows that deleted files are left
  // out unless asked for.
  const ReportRun run =
      Report("--extract 0 --to " + Quoted(out.path()) + " " + Quoted(image), kUtc);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("notes (1).txt (the name was taken)"), std::string::npos) << run.err;
  EXPECT_EQ(test::ReadFileBytes(out.path() / "notes.txt"),
            std::vector<uint8_t>({'m', 'i', 'n', 'e'}));
  for (const auto& [path, expected] : Entries()) {
    SCOPED_TRACE(path);
    // The leading '/' is cut off because joining an absolute path with operator/ would replace
    // out.path() instead of extending it. Only /notes.txt was taken beforehand, so only it has
    // another name in the copy.
    const fs::path copied = out.path() / (path == "/notes.txt" ? "notes (1).txt" : path.substr(1));
    if (expected.kind == "dir") {
      EXPECT_TRUE(fs::is_directory(copied));
      continue;
    }
    ASSERT_TRUE(fs::is_regular_file(copied));
    // Compared with the tree the volume was filled from, so a fault in filling the volume would
    // show here as well as one in copying.
    EXPECT_TRUE(test::SameFileBytes(Tree() / path.substr(1), copied));
    struct stat status {};
    ASSERT_EQ(stat(copied.c_str(), &status), 0);
    EXPECT_EQ(status.st_mtim.tv_sec, test::kTreeTime);
  }
  EXPECT_FALSE(fs::exists(out.path() / "deleted.txt"));

  if (!DeletedCanBeMade(GetParam()))
    return;
  // A fresh directory, so that no file of the first copy can satisfy the checks below.
  test::TempDir with_deleted;
  const ReportRun recovered = Report(
      "--extract 0 --deleted --to " + Quoted(with_deleted.path()) + " " + Quoted(image), kUtc);
  ASSERT_EQ(recovered.status, 0) << recovered.err;
  int found = 0;
  for (const auto& entry : fs::directory_iterator(with_deleted.path())) {
    const std::string name = entry.path().filename();
    // The first character is left out of the comparison because deletion on FAT destroys it, and
    // case is ignored because a short name may come back in capitals: "_ELETED.TXT" matches, as
    // does "deleted.txt". The length check keeps out names with a number added.
    if (name.size() == std::string("deleted.txt").size() &&
        strcasecmp(name.substr(1).c_str(), "eleted.txt") == 0) {
      ++found;
      std::ifstream in(entry.path());
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), test::kDeletedContent);
    }
  }
  EXPECT_EQ(found, 1);
  // --deleted adds to the live files and does not replace them.
  EXPECT_TRUE(test::SameFileBytes(Tree() / "big.bin", with_deleted.path() / "big.bin"));
}

// The strings serve three purposes: they choose the branch in MakeVolume, name the image, and are
// compared with the type the report prints. Their spelling has to match in all three.
INSTANTIATE_TEST_SUITE_P(FileSystems, FilesOnVolume,
                         ::testing::Values("FAT32", "ext4", "NTFS", "exFAT"));

// A disk with the FAT32 volume as its partition 1.
class FilesOnDisk : public ::testing::Test {
 protected:
  // Runs before each test, so each has a disk of its own: one of them wipes sector 0, which would
  // break the partition lookup of the others.
  void SetUp() override {
    entries_ = test::WriteTree(dir_.path() / "tree");
    volume_ = dir_.path() / "volume.img";
    ASSERT_EQ(test::MakeVolume("FAT32", volume_, dir_.path() / "tree"), "");
    disk_ = dir_.path() / "disk.img";
    // The partition begins at sector 2048 (1 MiB) and has 98304 sectors, 48 MiB, exactly the size
    // of the volume image, so it ends at 49 MiB of the 64. notrunc keeps dd from cutting the disk
    // off where the volume ends.
    ASSERT_EQ(test::RunCommand("truncate -s 64M " + Quoted(disk_) +
                               " && printf 'label: dos\\nstart=2048, size=98304, type=c\\n' | "
                               "sfdisk --quiet " +
                               Quoted(disk_) + " && dd if=" + Quoted(volume_) + " of=" +
                               Quoted(disk_) + " bs=512 seek=2048 conv=notrunc,sparse status=none"),
              0);
  }

  test::TempDir dir_;
  test::TreeEntries entries_;
  fs::path volume_;
  fs::path disk_;
};

TEST_F(FilesOnDisk, FindsTheVolumeByPartitionAndByStartSectorWithSectorZeroGone) {
  const ReportRun by_partition = Report("--json --files p1 " + Quoted(disk_), kUtc);
  ASSERT_EQ(by_partition.status, 0) << by_partition.err;
  EXPECT_EQ(FilesOf(by_partition)["volume"]["start"], 2048);
  EXPECT_EQ(LiveEntries(FilesOf(by_partition)), entries_);

  // Zeroes the partition table only; the volume from sector 2048 on is untouched. notrunc keeps
  // the disk its full size.
  ASSERT_EQ(test::RunCommand("dd if=/dev/zero of=" + Quoted(disk_) +
                             " bs=512 count=1 conv=notrunc status=none"),
            0);
  // The same sector in decimal and in two hexadecimal spellings: 0x800 is 8 * 256 = 2048.
  for (const std::string where : {"2048", "0x800", "800h"}) {
    SCOPED_TRACE(where);
    const ReportRun run = Report("--json --files " + where + " " + Quoted(disk_), kUtc);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(LiveEntries(FilesOf(run)), entries_);
  }
  // No table now: p1 names nothing (a usage error); sector 0 holds no file system.
  const ReportRun gone = Report("--files p1 " + Quoted(disk_));
  EXPECT_EQ(gone.status, 2);
  EXPECT_TRUE(gone.out.empty());
  const ReportRun nothing = Report("--files 0 " + Quoted(disk_));
  EXPECT_EQ(nothing.status, 1);
  EXPECT_NE(nothing.err.find("no file system opened at sector 0"), std::string::npos)
      << nothing.err;
  EXPECT_NE(nothing.err.find(disk_.string()), std::string::npos) << nothing.err;
}

// One sector of /big.bin is not rescued: that file, and no other, is damaged in the listing
// and in the copy, which still writes the rest.
TEST_F(FilesOnDisk, AnUnrescuedSectorDamagesOnlyItsFile) {
  const ReportRun plain = Report("--json --files p1 " + Quoted(disk_), kUtc);
  ASSERT_EQ(plain.status, 0) << plain.err;
  // Stays 0 when /big.bin is not listed, which the assertion after the loop catches; the ones
  // inside the loop would not be reached then.
  uint64_t bad = 0;
  const json plain_files = FilesOf(plain);
  for (const json& entry : plain_files["entries"]) {
    if (entry["path"] == "/big.bin") {
      ASSERT_FALSE(entry["runs"].empty());
      ASSERT_GT(entry["runs"][0]["count"].get<uint64_t>(), 10u);
      // The eleventh sector of the file's first run, counted from the start of the disk. The run
      // must be longer than 10 sectors, or the bad sector might belong to another file.
      bad = entry["runs"][0]["first"].get<uint64_t>() + 10;
    }
  }
  ASSERT_NE(bad, 0u);
  const fs::path map = dir_.path() / "disk.map";
  char map_text[512];
  // The first line below the heading is ddrescue's current position; the three after it are blocks
  // that join without gaps. With bad = 5010 the first is rescued up to byte 2565120 (0x272400),
  // the next is the 0x200 bytes of the unrescued sector, and the last is rescued up to 64 MiB.
  std::snprintf(map_text, sizeof map_text,
                "# Mapfile. Created by GNU ddrescue version 1.27\n"
                "0x00000000     +               1\n"
                "0x00000000  0x%08llX  +\n0x%08llX  0x00000200  -\n0x%08llX  0x%08llX  +\n",
                static_cast<unsigned long long>(bad * 512),
                static_cast<unsigned long long>(bad * 512),
                static_cast<unsigned long long>(bad * 512 + 512),
                static_cast<unsigned long long>((64ull << 20) - bad * 512 - 512));
  std::ofstream(map) << map_text;
  const std::string source = " --mapfile " + Quoted(map) + " " + Quoted(disk_);

  // (The JSON document's map counts the unrescued sector too, which makes its status 1.)
  const ReportRun listed = Report("--json --files p1" + source, kUtc);
  std::vector<std::string> damaged;
  const json listed_files = FilesOf(listed);
  for (const json& entry : listed_files["entries"]) {
    if (entry["damaged"]) {
      damaged.push_back(entry["path"]);
      EXPECT_EQ(entry["unreadable_sectors"], 1);
      EXPECT_EQ(entry["unreadable"][0]["first"], bad);
    }
  }
  EXPECT_EQ(damaged, std::vector<std::string>{"/big.bin"});
  const ReportRun text = Report("--files p1" + source, kUtc);
  // Damage alone does not fail the text listing; the copy below returns 1 for the same disk,
  // because there content is missing.
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.text.find("damaged         /big.bin"), std::string::npos) << text.text;
  EXPECT_NE(text.err.find("/big.bin: 1 unreadable sector: sector " + std::to_string(bad)),
            std::string::npos)
      << text.err;

  test::TempDir out;
  const ReportRun copy = Report("--extract p1 --to " + Quoted(out.path()) + source, kUtc);
  EXPECT_EQ(copy.status, 1);
  EXPECT_NE(copy.err.find("/big.bin: 1 unreadable sector"), std::string::npos) << copy.err;
  EXPECT_NE(copy.err.find("not rescued"), std::string::npos) << copy.err;
  EXPECT_EQ(copy.err.find("/notes.txt"), std::string::npos) << copy.err;
  std::vector<uint8_t> expected = test::ReadFileBytes(dir_.path() / "tree" / "big.bin");
  // Sector 10 of the file, bytes 5120 to 5631, is expected as zeros. The image still holds the
  // real bytes there, so zeros can come only from the map being obeyed.
  std::fill_n(expected.begin() + 10 * 512, 512, 0);
  EXPECT_EQ(test::ReadFileBytes(out.path() / "big.bin"), expected);
  EXPECT_TRUE(test::SameFileBytes(dir_.path() / "tree" / "notes.txt", out.path() / "notes.txt"));
}

// The copy never writes onto the disk it reads, and stops cleanly when its own disk is full.
TEST_F(FilesOnDisk, DestinationOnTheSourceIsRefusedAndAFullOneStopsTheCopy) {
  if (geteuid() != 0)
    GTEST_SKIP() << "mounting needs root";
  const fs::path small = dir_.path() / "small";
  fs::create_directories(small);
  std::string output;
  if (test::RunCommand("mount -t tmpfs -o size=1m tmpfs " + Quoted(small), &output) != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here: " << output;
  // The tmpfs holds 1 MiB and /big.bin alone has 3, so the copy must run out of room. The unmount
  // comes before the checks, so the directory is released whatever they find.
  const ReportRun full = Report("--extract p1 --to " + Quoted(small) + " " + Quoted(disk_));
  test::RunCommand("umount " + Quoted(small));
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("the disk is full; the copy stopped at"), std::string::npos) << full.err;

  // An exFAT volume mounted through a loop device over its image: the destination inside it
  // is refused whether the image or the loop device is read.
  if (const std::string why = test::LoopDevicesUnavailable(); !why.empty())
    GTEST_SKIP() << why;
  const fs::path exfat = dir_.path() / "exfat.img";
  ASSERT_EQ(test::RunCommand("truncate -s 16M " + Quoted(exfat) + " && mkfs.exfat " +
                             Quoted(exfat) + " >/dev/null"),
            0);
  std::string device;
  ASSERT_EQ(test::RunCommand("losetup -f --show " + Quoted(exfat), &device), 0) << device;
  device.erase(device.find_last_not_of('\n') + 1);
  const fs::path mounted = dir_.path() / "mounted";
  fs::create_directories(mounted);
  // Kept in a variable so that the loop device is detached in either case; the skip for a failed
  // mount comes after that.
  const bool mounts =
      test::RunCommand("mount.exfat-fuse '" + device + "' " + Quoted(mounted), &output) == 0;
  if (mounts) {
    fs::create_directories(mounted / "into");
    for (const std::string& source : {Quoted(exfat), "'" + device + "'"}) {
      SCOPED_TRACE(source);
      const ReportRun refused =
          Report("--extract 0 --to " + Quoted(mounted / "into") + " " + source);
      EXPECT_EQ(refused.status, 1);
      EXPECT_NE(refused.err.find("files are never copied onto the disk they are read from"),
                std::string::npos)
          << refused.err;
      // The refusal has to come before anything is created in the destination.
      EXPECT_TRUE(fs::is_empty(mounted / "into"));
    }
    // Unmounted before the loop device is detached, as the mount still uses it.
    test::RunCommand("umount " + Quoted(mounted));
  }
  test::RunCommand("losetup -d '" + device + "'");
  if (!mounts)
    GTEST_SKIP() << "exfat-fuse cannot mount here: " << output;
}

// Each row pairs arguments with a piece of text the error must contain, so that the user learns
// which option or value was wrong. The status is 2, unlike the 1 of a run that fails at its work,
// and standard output stays empty.
TEST(FilesOptions, UsageErrorsExitTwo) {
  const std::string image = " '" + test::SampleImagePath() + "'";
  struct Case {
    std::string args;
    std::string named;
  } cases[] = {
      {"--extract p1", "--to"},
      {"--deleted --files p1", "--deleted"},
      {"--files p9", "partition 9"},
      {"--files 999999999", "past the disk"},
      {"--extract p1 --to /tmp --map", "--map"},
      {"--files", "--files"},
      {"--list --files p1", "--list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ReportRun run = Report(c.args + image);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.empty());
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace bootlens
