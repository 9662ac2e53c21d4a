// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <regex>

#include "diskio/little_endian.h"
#include "files_volumes.h"
#include "report_run.h"
#include "test_support.h"

namespace bootlens {
namespace {

namespace fs = std::filesystem;
using test::Report;
using test::ReportRun;

// Builds small FAT32, ext4, NTFS and exFAT images with command-line tools, damages chosen
// structures in them and runs the report program on the result. A maker takes a temporary
// directory and returns the image's path. It finds the bytes to damage from the boot sector or a
// tool's output and changes them in an ImageBytes, which must be destroyed before the report reads
// the image. The tests then check status, messages, time and the number of files listed.
std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// Bytes of an image file, read and written in place.
class ImageBytes {
 public:
  explicit ImageBytes(fs::path path) : path_(std::move(path)), bytes_(test::ReadFileBytes(path_)) {}
  // Truncates the file and writes the whole buffer back, so changes made through At or Random are
  // not in the file until the object goes out of scope.
  ~ImageBytes() {
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes_.data()),
              static_cast<std::streamsize>(bytes_.size()));
  }
  uint8_t* At(uint64_t offset) { return bytes_.data() + offset; }
  void Random(uint64_t offset, uint64_t count) {
    // Seeding from the offset repeats the same bytes on each run, so a failure can be reproduced.
    std::mt19937 random(static_cast<uint32_t>(offset));
    // ASSERT returns from this void function alone: a range past the end changes nothing, fails
    // the test and lets the caller go on.
    ASSERT_LE(offset + count, bytes_.size());
    for (uint64_t i = 0; i < count; ++i)
      bytes_[offset + i] = static_cast<uint8_t>(random());
  }

 private:
  fs::path path_;
  std::vector<uint8_t> bytes_;
};

// A FAT32 volume of two nested directories with files: /a holds ten files and /a/b.
fs::path SmallFat32(const fs::path& dir) {
  const fs::path tree = dir / "tree";
  fs::create_directories(tree / "a" / "b");
  for (int i = 0; i < 10; ++i)
    std::ofstream(tree / "a" / ("file" + std::to_string(i) + ".txt")) << i;
  std::ofstream(tree / "a" / "b" / "inner.txt") << "inner";
  const fs::path image = dir / "fat.img";
  EXPECT_EQ(
      test::RunCommand("truncate -s 48M " + Quoted(image) + " && mformat -i " + Quoted(image) +
                       " -F :: && mcopy -s -i " + Quoted(image) + " " + Quoted(tree) + "/a ::/"),
      0);
  return image;
}

// Takes the first number after a < in mshowfat's output: <5-8> gives 5. Without a match the test
// fails and the result is 0.
uint32_t FatCluster(const fs::path& image, const std::string& path) {
  std::string output;
  EXPECT_EQ(test::RunCommand("mshowfat -i " + Quoted(image) + " ::" + path, &output), 0) << output;
  std::smatch match;
  EXPECT_TRUE(std::regex_search(output, match, std::regex("<([0-9]+)")));
  return match.empty() ? 0 : static_cast<uint32_t>(std::stoul(match[1]));
}

// Offsets and sizes are in bytes, counted from the start of the image; fats is a count and
// root_cluster a cluster number.
struct FatGeometry {
  uint64_t fat_offset;
  uint32_t fat_bytes;
  uint32_t fats;
  uint64_t data_offset;
  uint32_t cluster_bytes;
  uint32_t root_cluster;
};

// The boot sector counts in sectors, taken here as 512 bytes. With 32 reserved sectors and two
// FATs of 100 sectors, fat_offset is 16384, fat_bytes 51200 and data_offset 16384 + 2 * 51200 =
// 118784.
FatGeometry Geometry(ImageBytes& bytes) {
  const uint8_t* boot = bytes.At(0);
  FatGeometry g{};
  g.fat_offset = ReadLe16(boot + 0x0E) * 512ull;
  g.fat_bytes = ReadLe32(boot + 0x24) * 512u;
  g.fats = boot[0x10];
  g.data_offset = g.fat_offset + static_cast<uint64_t>(g.fats) * g.fat_bytes;
  g.cluster_bytes = boot[0x0D] * 512u;
  g.root_cluster = ReadLe32(boot + 0x2C);
  return g;
}

// The directory's cluster chain leads back to its own first cluster.
void LoopDirectoryChain(const fs::path& image) {
  const uint32_t cluster = FatCluster(image, "/a");
  ImageBytes bytes(image);
  const FatGeometry g = Geometry(bytes);
  // An entry takes four bytes, so cluster 5 is at byte 20 of a FAT. The copies are changed alike,
  // so the loop is there whichever one is read.
  for (uint32_t fat = 0; fat < g.fats; ++fat)
    WriteLe32(bytes.At(g.fat_offset + fat * g.fat_bytes + cluster * 4ull), cluster);
}

// /a/b's directory entry names the root directory's cluster as its own.
void SubdirectoryPointsAtRoot(const fs::path& image) {
  const uint32_t cluster = FatCluster(image, "/a");
  ImageBytes bytes(image);
  const FatGeometry g = Geometry(bytes);
  // Cluster numbers start at 2, so cluster 2 lies at data_offset itself and cluster 5 three
  // clusters further on.
  uint8_t* directory = bytes.At(g.data_offset + (cluster - 2ull) * g.cluster_bytes);
  bool found = false;
  for (uint32_t offset = 0; offset < g.cluster_bytes; offset += 32) {
    if (std::memcmp(directory + offset, "B          ", 11) == 0) {
      // The cluster number is stored in two halves, high at 0x14 and low at 0x1A: cluster 2 is
      // written as 0 and 2.
      WriteLe16(directory + offset + 0x14, static_cast<uint16_t>(g.root_cluster >> 16));
      WriteLe16(directory + offset + 0x1A, static_cast<uint16_t>(g.root_cluster));
      found = true;
    }
  }
  // Without this check a missed entry would leave the volume undamaged and nobody would notice.
  EXPECT_TRUE(found);
}

fs::path Ext4WithRandomInodeTable(const fs::path& dir) {
  const fs::path tree = dir / "tree";
  test::WriteTree(tree);
  const fs::path image = dir / "ext4.img";
  std::string output;
  EXPECT_EQ(test::RunCommand("mke2fs -q -t ext4 -d " + Quoted(tree) + " " + Quoted(image) +
                                 " 32M && dumpe2fs " + Quoted(image) + " 2>/dev/null",
                             &output),
            0);
  std::smatch block_size;
  std::smatch table;
  EXPECT_TRUE(std::regex_search(output, block_size, std::regex("Block size: +([0-9]+)")));
  EXPECT_TRUE(std::regex_search(output, table, std::regex("Inode table at ([0-9]+)-([0-9]+)")));
  // The checks above have already failed the test; returning here keeps stoull from throwing on an
  // empty match.
  if (block_size.empty() || table.empty())
    return image;
  const uint64_t bytes_per_block = std::stoull(block_size[1]);
  const uint64_t first = std::stoull(table[1]);
  const uint64_t last = std::stoull(table[2]);
  ImageBytes bytes(image);
  // The last block is included: blocks 10 to 13 of 1024 bytes give 4096 bytes from byte 10240.
  bytes.Random(first * bytes_per_block, (last - first + 1) * bytes_per_block);
  return image;
}

fs::path NtfsWithRandomMft(const fs::path& dir) {
  const fs::path image = dir / "ntfs.img";
  EXPECT_EQ(test::RunCommand("truncate -s 32M " + Quoted(image) + " && mkntfs -q -F -f " +
                             Quoted(image) + " >/dev/null 2>&1"),
            0);
  ImageBytes bytes(image);
  const uint8_t* boot = bytes.At(0);
  const uint64_t cluster = ReadLe16(boot + 0x0B) * static_cast<uint64_t>(boot[0x0D]);
  const uint64_t mft = ReadLe64(boot + 0x30) * cluster;
  // Past $MFT and $MFTMirr: the root directory, $Volume, $Bitmap and the rest of the first 64.
  bytes.Random(mft + 2 * 1024, 62 * 1024);
  return image;
}

fs::path ExfatWithRandomRoot(const fs::path& dir) {
  const fs::path image = dir / "exfat.img";
  EXPECT_EQ(test::RunCommand("truncate -s 32M " + Quoted(image) + " && mkfs.exfat -L HOSTILE " +
                             Quoted(image) + " >/dev/null"),
            0);
  ImageBytes bytes(image);
  const uint8_t* boot = bytes.At(0);
  // Both sizes are stored as shifts: 9 and then 3 give 512-byte sectors and 4096-byte clusters.
  const uint64_t sector = 1ull << boot[0x6C];
  const uint64_t cluster = sector << boot[0x6D];
  const uint64_t heap = ReadLe32(boot + 0x58) * sector;
  const uint64_t root = heap + (ReadLe32(boot + 0x60) - 2ull) * cluster;
  bytes.Random(root, cluster);
  return image;
}

// Damaged volumes: each listing and each copy ends within a few seconds, with what could be
// listed and a message on standard error where something could not; never a hang or a crash.
TEST(FilesHostileVolumes, EndWithWhatWasListedAndAMessage) {
  struct Case {
    std::string name;
    std::function<fs::path(const fs::path&)> make;
  } cases[] = {
      {"FAT directory chain loops",
       [](const fs::path& dir) {
         const fs::path image = SmallFat32(dir);
         LoopDirectoryChain(image);
         return image;
       }},
      {"FAT directory entry points at the root",
       [](const fs::path& dir) {
         const fs::path image = SmallFat32(dir);
         SubdirectoryPointsAtRoot(image);
         return image;
       }},
      {"ext4 inode table random", Ext4WithRandomInodeTable},
      {"NTFS MFT random", NtfsWithRandomMft},
      {"exFAT root directory random", ExfatWithRandomRoot},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const fs::path image = c.make(dir.path());
    for (const char* args : {"--files 0 ", "--json --files 0 ", "--extract 0 --to out "}) {
      SCOPED_TRACE(args);
      fs::create_directories(dir.path() / "out");
      const auto start = std::chrono::steady_clock::now();
      const ReportRun run = Report(args + Quoted(image), test::ReportShell{dir.path()});
      const auto seconds =
          std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
              .count();
      // The cast drops fractions, so a run of 9.9 s counts as 9 and passes, while one of 10 s
      // fails.
      EXPECT_LT(seconds, 10);
      EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status << "\n" << run.err;
      if (run.status == 1) {
        EXPECT_FALSE(run.err.empty());
      }
      // A crashed child process is reported as ended on a signal, and the program itself can still
      // exit with 1, so the status check above would not show the crash.
      EXPECT_EQ(run.err.find("signal"), std::string::npos) << run.err;
      fs::remove_all(dir.path() / "out");
    }
  }
}

// The loops of the FAT cases are cut where they close: every directory is listed once, and
// what lies outside the loop is still listed.
TEST(FilesHostileVolumes, DirectoryCyclesAreListedOnce) {
  test::TempDir dir;
  const fs::path image = SmallFat32(dir.path());
  SubdirectoryPointsAtRoot(image);
  const ReportRun run = Report("--files 0 " + Quoted(image));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("leads back to a directory already listed; not entered again"),
            std::string::npos)
      << run.err;
  // These are the ten files of /a. Entering the loop again would list them twice, and inner.txt is
  // out of reach because the entry for b no longer leads to it.
  EXPECT_EQ(test::LinesStartingWith(run.out, "file").size(), 10u) << run.text;
}

}  // namespace
}  // namespace bootlens
