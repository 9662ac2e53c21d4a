// SPDX-License-Identifier: Apache-2.0
// Virtual machine and forensic containers made by qemu-img and ewfacquire from one disk
// partitioned and formatted by the real tools: each must answer as that raw disk does, and a
// damaged one must fail where it is damaged, never pass zeros or stale bytes off as the disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <span>

#include "diskio/container_allocation.h"
#include "diskio/container_format.h"
#include "diskio/container_source.h"
#include "report_run.h"
#include "test_support.h"

namespace bootlens {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kPath = "PATH=\"$PATH:/usr/sbin:/sbin\" ";

std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

void RunTool(const std::string& command) {
  std::string output;
  ASSERT_EQ(test::RunCommand(kPath + command, &output), 0) << command << ": " << output;
}

// Why the container tools cannot run here, or empty when they can.
std::string ToolsMissing() {
  for (const char* tool : {"qemu-img", "ewfacquire"}) {
    if (!test::HaveTool(tool))
      return std::string(tool) + " is not installed (scripts/bootstrap test installs it)";
  }
  return "";
}

// The disk every container holds: the MBR sample of sfdisk, mkfs.fat and mkntfs, mostly holes.
class Containers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    test::CopySparse(test::SampleImagePath(), Raw());
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (const std::string missing = ToolsMissing(); !missing.empty())
      GTEST_SKIP() << missing;
  }

 public:
  static fs::path Dir() { return dir_->path(); }
  static fs::path Raw() { return dir_->path() / "raw.img"; }

  // The raw disk converted by qemu-img with `options`, as `name`.
  static fs::path Convert(const std::string& name, const std::string& options) {
    const fs::path out = Dir() / name;
    if (!fs::exists(out))
      RunTool("qemu-img convert -f raw " + options + " " + Quoted(Raw()) + " " + Quoted(out));
    return out;
  }

  // The raw disk acquired by ewfacquire as `base`.E01, in 40 MiB segments: .E02 follows.
  static fs::path Acquire(const std::string& base) {
    const fs::path out = Dir() / (base + ".E01");
    if (!fs::exists(out))
      RunTool("ewfacquire -u -q -c none -S 40M -t " + Quoted(Dir() / base) + " " + Quoted(Raw()) +
              " </dev/null");
    return out;
  }

 private:
  static test::TempDir* dir_;
};

test::TempDir* Containers::dir_ = nullptr;

json ReportJson(const std::string& args, const fs::path& image, int* status = nullptr) {
  const test::ReportRun run = test::Report("--json " + args + " " + Quoted(image));
  if (status != nullptr)
    *status = run.status;
  const json document = json::parse(run.text, nullptr, false);
  EXPECT_FALSE(document.is_discarded()) << args << " " << image << ": " << run.err;
  return document;
}

// What may differ between a container and its raw disk: the file's own name, the container,
// and (in a search) its timing and how much was read, as holes are skipped.
json WithoutFileKeys(json document) {
  if (!document.is_object())
    return document;
  document.erase("location");
  document.erase("source");
  if (document.contains("scan")) {
    for (const char* key : {"location", "seconds", "read_sectors"})
      document["scan"].erase(key);
  }
  return document;
}

struct MadeContainer {
  const char* name;
  std::function<fs::path()> make;
  const char* container;
};

const MadeContainer kMadeContainers[] = {
    {"qcow2", [] { return Containers::Convert("disk.qcow2", "-O qcow2"); }, "qcow2"},
    {"compressed qcow2", [] { return Containers::Convert("disk-c.qcow2", "-O qcow2 -c"); },
     "qcow2"},
    {"monolithic sparse VMDK",
     [] { return Containers::Convert("sparse.vmdk", "-O vmdk -o subformat=monolithicSparse"); },
     "vmdk"},
    {"stream-optimised VMDK",
     [] { return Containers::Convert("stream.vmdk", "-O vmdk -o subformat=streamOptimized"); },
     "vmdk"},
    {"VMDK descriptor with a flat extent",
     [] { return Containers::Convert("flat.vmdk", "-O vmdk -o subformat=monolithicFlat"); },
     "vmdk"},
    {"VHDX", [] { return Containers::Convert("disk.vhdx", "-O vhdx"); }, "vhdx"},
    {"fixed VHD",
     [] { return Containers::Convert("fixed.vhd", "-O vpc -o subformat=fixed,force_size=on"); },
     "vhd"},
    {"dynamic VHD",
     [] { return Containers::Convert("dynamic.vhd", "-O vpc -o subformat=dynamic,force_size=on"); },
     "vhd"},
    {"E01 in two segments", [] { return Containers::Acquire("disk"); }, "e01"},
};

TEST_F(Containers, EachAnswersAsItsRawDisk) {
  const json raw_map = ReportJson("--map --boot --layout --sector 2048 --count 4", Raw());
  const json raw_scan = ReportJson("--scan", Raw());
  ASSERT_TRUE(raw_map["source"]["container"].is_null());
  for (const auto& made : kMadeContainers) {
    SCOPED_TRACE(made.name);
    const fs::path image = made.make();
    if (::testing::Test::HasFatalFailure())
      return;
    int status = -1;
    const json map = ReportJson("--map --boot --layout --sector 2048 --count 4", image, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(map["source"]["container"], made.container);
    EXPECT_EQ(map["location"], image.string());
    EXPECT_EQ(WithoutFileKeys(map), WithoutFileKeys(raw_map));
    const json scan = ReportJson("--scan", image);
    EXPECT_EQ(WithoutFileKeys(scan), WithoutFileKeys(raw_scan));
  }
}

// The search skips what the container's table says was never written, and nothing else: every
// sector of the raw disk that holds a byte other than zero lies within the runs the source
// calls data, and some of the mostly empty disk is skipped.
TEST_F(Containers, DataRunsCoverEverythingWritten) {
  const auto raw = test::ReadFileBytes(Raw());
  for (const auto& made : kMadeContainers) {
    SCOPED_TRACE(made.name);
    const fs::path image = made.make();
    const ContainerSource source(image.string(), DetectContainerFormat(image.string()));
    const SizeResult size = source.QuerySize();
    ASSERT_EQ(size.error_number, 0);
    ASSERT_EQ(size.bytes, raw.size());
    std::vector<bool> covered(raw.size() / 512, false);
    for (uint64_t at = 0;;) {
      const DataRun run = source.NextData(at, size.bytes);
      if (run.first >= run.end)
        break;
      ASSERT_GE(run.first, at);
      for (uint64_t sector = run.first / 512; sector * 512 < run.end; ++sector)
        covered[sector] = true;
      at = run.end;
    }
    for (size_t sector = 0; sector < covered.size(); ++sector) {
      const auto first = raw.begin() + static_cast<std::ptrdiff_t>(sector * 512);
      if (!covered[sector]) {
        ASSERT_TRUE(std::all_of(first, first + 512, [](uint8_t b) { return b == 0; }))
            << "sector " << sector << " holds data and is skipped";
      }
    }
    const std::string format = made.container;
    const bool keeps_a_table = std::string(made.name).find("fixed") == std::string::npos &&
                               std::string(made.name).find("flat") == std::string::npos &&
                               format != "e01";
    if (keeps_a_table) {
      EXPECT_NE(std::find(covered.begin(), covered.end(), false), covered.end());
    }
  }
}

// Bytes of `path` from `offset` replaced by `bytes`.
void Overwrite(const fs::path& path, uint64_t offset, const std::string& bytes) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Where in `file` the bytes `needle` first lie.
uint64_t OffsetOf(const fs::path& file, const std::string& needle) {
  const auto bytes = test::ReadFileBytes(file);
  const std::string text(bytes.begin(), bytes.end());
  const size_t at = text.find(needle);
  EXPECT_NE(at, std::string::npos) << needle << " not in " << file;
  return at;
}

// The qcow2 image's file offset of the cluster that holds disk byte `byte`.
uint64_t QcowHostOffset(const fs::path& image, uint64_t byte) {
  std::string output;
  EXPECT_EQ(test::RunCommand("qemu-img map --output=json " + Quoted(image), &output), 0);
  for (const auto& extent : json::parse(output)) {
    const uint64_t start = extent["start"];
    if (byte >= start && byte < start + extent["length"].get<uint64_t>() &&
        extent.contains("offset"))
      return extent["offset"].get<uint64_t>() + (byte - start);
  }
  ADD_FAILURE() << "byte " << byte << " is not mapped";
  return 0;
}

struct Damage {
  const char* name;
  std::function<fs::path()> make;
  int status;                // the exit status of --json --map --sector 2048
  const char* error_words;   // what standard error must say ("" for nothing)
  int64_t unreadable_first;  // the first sector the map names unreadable, -1 for none
  const char* container;     // "" for null
};

// The FAT16 boot record the sample's first partition starts with, at sector 2048.
constexpr uint64_t kFat16Sector = 2048;

fs::path Copy(const fs::path& from, const std::string& name) {
  const fs::path to = from.parent_path() / name;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  return to;
}

const Damage kDamages[] = {
    {"qcow2 cut in the middle of a data cluster",
     [] {
       const fs::path image = Copy(Containers::Convert("disk.qcow2", "-O qcow2"), "cut.qcow2");
       fs::resize_file(image, QcowHostOffset(image, kFat16Sector * 512) + 256);
       return image;
     },
     1, "sector 2048", kFat16Sector, "qcow2"},
    {"qcow2 of an unknown version",
     [] {
       const fs::path image = Copy(Containers::Convert("disk.qcow2", "-O qcow2"), "v9.qcow2");
       Overwrite(image, 4, std::string("\0\0\0\x09", 4));
       return image;
     },
     1, "v9.qcow2): could not be opened: Invalid argument (", -1, "qcow2"},
    {"qcow2 header cut short",
     [] {
       const fs::path image = Copy(Containers::Convert("disk.qcow2", "-O qcow2"), "short.qcow2");
       fs::resize_file(image, 64);
       return image;
     },
     1, "short.qcow2 is no qcow2 image that can be read: libqcow", -1, "qcow2"},
    {"qcow2 with a backing file",
     [] {
       const fs::path base = Containers::Convert("disk.qcow2", "-O qcow2");
       const fs::path child = base.parent_path() / "child.qcow2";
       RunTool("qemu-img create -q -f qcow2 -F qcow2 -b " + Quoted(base) + " " + Quoted(child));
       return child;
     },
     1, "needs its backing file ", -1, "qcow2"},
    {"VMDK delta disk with a parent",
     [] {
       const fs::path base =
           Containers::Convert("sparse.vmdk", "-O vmdk -o subformat=monolithicSparse");
       const fs::path child = base.parent_path() / "delta.vmdk";
       RunTool("qemu-img create -q -f vmdk -F vmdk -b " + Quoted(base) + " " + Quoted(child));
       return child;
     },
     1, "delta.vmdk needs its parent disk ", -1, "vmdk"},
    {"VHDX signature over garbage",
     [] {
       const fs::path image = Containers::Dir() / "garbage.vhdx";
       std::ofstream(image) << "vhdxfile" << std::string(300 * 1024, 'x');
       return image;
     },
     1, "garbage.vhdx is no vhdx image that can be read: libvhdi", -1, "vhdx"},
    {"dynamic VHD cut in half (its footer gone)",
     [] {
       const fs::path image =
           Copy(Containers::Convert("dynamic.vhd", "-O vpc -o subformat=dynamic,force_size=on"),
                "half.vhd");
       fs::resize_file(image, fs::file_size(image) / 2);
       return image;
     },
     1, "half.vhd is no vhd image that can be read: libvhdi", -1, "vhd"},
    {"E01 signature over garbage",
     [] {
       const fs::path image = Containers::Dir() / "garbage.E01";
       std::ofstream(image) << std::string("EVF\x09\x0d\x0a\xff\x00", 8) << std::string(4096, '\0');
       return image;
     },
     1, "garbage.E01 is no e01 image that can be read: libewf", -1, "e01"},
    {"E01 whose chunk of the FAT16 boot record fails its checksum",
     [] {
       const fs::path first = Containers::Acquire("disk");
       const fs::path image = Copy(first, "flipped.E01");
       Copy(first.parent_path() / "disk.E02", "flipped.E02");
       Overwrite(image, OffsetOf(image, "SAMPLEFAT16"), "XXXXXXXXXXX");
       return image;
     },
     1, "sector 2048", kFat16Sector, "e01"},
    {"a near-miss signature stays a raw image",
     [] {
       const fs::path image = Containers::Dir() / "near.img";
       test::CopySparse(Containers::Raw(), image);
       Overwrite(image, 0, "QFI\xfa");
       return image;
     },
     0, "", -1, ""},
};

TEST_F(Containers, DamageFailsWhereItIs) {
  for (const auto& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    const fs::path image = damage.make();
    if (::testing::Test::HasFatalFailure())
      return;
    const test::ReportRun run =
        test::Report("--json --map --sector " + std::to_string(kFat16Sector) + " " + Quoted(image));
    EXPECT_EQ(run.status, damage.status) << run.err;
    EXPECT_NE(run.err.find(damage.error_words), std::string::npos) << run.err;
    const json map = json::parse(run.text, nullptr, false);
    ASSERT_FALSE(map.is_discarded()) << run.err;
    if (*damage.container == '\0')
      EXPECT_TRUE(map["source"]["container"].is_null());
    else
      EXPECT_EQ(map["source"]["container"], damage.container);
    if (damage.unreadable_first < 0) {
      EXPECT_EQ(map.value("unreadable_sectors", 0), 0);
      continue;
    }
    ASSERT_FALSE(map["unreadable"].empty());
    EXPECT_EQ(map["unreadable"][0]["first"], damage.unreadable_first);
    EXPECT_EQ(map["unreadable"][0]["error"]["errno"], EIO);
    // The sector view names the sector and shows no bytes for it.
    ASSERT_EQ(map["sectors"].size(), 1u);
    EXPECT_TRUE(map["sectors"][0].contains("error"));
    EXPECT_FALSE(map["sectors"][0].contains("hex"));
  }
}

// Every sector a cut container still answers for is the raw disk's: what the file lost fails,
// and is never handed out as zeros or as bytes left over from another read.
TEST_F(Containers, CutFilesAnswerOnlyWithTheDisksBytes) {
  const auto raw = test::ReadFileBytes(Raw());
  for (const auto& made : kMadeContainers) {
    const std::string format = made.container;
    const fs::path whole = made.make();
    if (format == "e01" || std::string(made.name).find("flat") != std::string::npos)
      continue;  // their data lies in other files: the E02 segment and the flat extent
    for (const int quarters : {1, 2, 3}) {
      SCOPED_TRACE(std::string(made.name) + " cut at " + std::to_string(quarters) + "/4");
      const fs::path image = Copy(whole, "cut-" + whole.filename().string());
      fs::resize_file(image, fs::file_size(whole) * quarters / 4);
      const ContainerSource source(image.string(), DetectContainerFormat(image.string()));
      const auto session = source.OpenReadSession();
      std::vector<uint8_t> piece(1 << 20);
      for (uint64_t at = 0; at + piece.size() <= raw.size(); at += piece.size()) {
        if (session->ReadAt(at, piece).error_number == 0) {
          ASSERT_TRUE(std::equal(piece.begin(), piece.end(), raw.begin() + at)) << "at " << at;
          continue;
        }
        for (uint64_t sector = at; sector < at + piece.size(); sector += 512) {
          const auto one = std::span<uint8_t>(piece).first(512);
          if (session->ReadAt(sector, one).error_number != 0)
            continue;
          ASSERT_TRUE(std::equal(one.begin(), one.end(), raw.begin() + sector))
              << "sector " << sector / 512;
        }
      }
    }
  }
}

// A library is loaded only for an image of its format: a raw image maps none of them, a qcow2
// image libqcow alone.
TEST_F(Containers, LibrariesLoadOnlyWhenTheirFormatIsRead) {
  const fs::path qcow2 = Convert("disk.qcow2", "-O qcow2");
  const test::ReportShell loader_log{{}, "LD_DEBUG=files"};
  const test::ReportRun raw = test::Report("--map " + Quoted(Raw()), loader_log);
  for (const char* library : {"libqcow", "libvmdk", "libvhdi", "libewf"})
    EXPECT_EQ(raw.err.find(library), std::string::npos) << library;
  const test::ReportRun container = test::Report("--map " + Quoted(qcow2), loader_log);
  EXPECT_NE(container.err.find("libqcow.so.1"), std::string::npos);
  for (const char* library : {"libvmdk", "libvhdi", "libewf"})
    EXPECT_EQ(container.err.find(library), std::string::npos) << library;
}

// No command opens a container, or the segment files beside it, for writing.
TEST_F(Containers, NoCommandOpensAContainerForWriting) {
  const auto open_log = Dir() / "write-opens.log";
  const test::ReportShell guarded = test::WriteOpenLoggingShell(Dir(), open_log);
  std::vector<std::string> names;
  for (const auto& made : kMadeContainers) {
    const fs::path image = made.make();
    names.push_back(image.stem().string());
    for (const char* args : {"--json --map --boot --layout --sector 2048", "--scan", "--list"}) {
      const test::ReportRun run = test::Report(std::string(args) + " " + Quoted(image), guarded);
      EXPECT_EQ(run.status, 0) << made.name << " " << args << ": " << run.err;
    }
  }
  std::ifstream log(open_log);
  const std::string opened_for_writing((std::istreambuf_iterator<char>(log)), {});
  for (const std::string& name : names)
    EXPECT_EQ(opened_for_writing.find(name), std::string::npos) << opened_for_writing;
}

void PutBe(std::vector<uint8_t>& bytes, size_t at, uint64_t value, int size) {
  for (int i = 0; i < size; ++i)
    bytes[at + i] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
}

void PutLe(std::vector<uint8_t>& bytes, size_t at, uint64_t value, int size) {
  for (int i = 0; i < size; ++i)
    bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A qcow2 file of 512-byte clusters for a 2 MiB disk (64 L1 entries of 32 KiB each): the L1
// table at 512, the first `tables` of its entries naming the one L2 table at 1024, whose 64
// entries all name the data cluster at 1536.
std::vector<uint8_t> Qcow2SharingItsTable(int tables) {
  std::vector<uint8_t> file(2048);
  PutBe(file, 0, 0x514649fb, 4);  // QFI\xfb
  PutBe(file, 4, 2, 4);           // version
  PutBe(file, 20, 9, 4);          // cluster bits
  PutBe(file, 24, 2 << 20, 8);    // disk size
  PutBe(file, 36, 64, 4);         // L1 entries
  PutBe(file, 40, 512, 8);        // L1 offset
  for (int i = 0; i < tables; ++i)
    PutBe(file, 512 + i * 8, 1024 | (1ULL << 63), 8);
  for (int i = 0; i < 64; ++i)
    PutBe(file, 1024 + i * 8, 1536 | (1ULL << 63), 8);
  return file;
}

// A sparse VMDK extent of 512-byte grains for a 2 MiB disk (64 grain tables of 64 entries):
// the grain directory in sector 1, the first `tables` of its entries naming the one grain
// table in sector 2, whose entries all name the grain in sector 3.
std::vector<uint8_t> VmdkSharingItsTable(int tables) {
  std::vector<uint8_t> file(2048);
  PutLe(file, 0, 0x564d444b, 4);  // KDMV
  PutLe(file, 4, 1, 4);           // version
  PutLe(file, 12, 4096, 8);       // capacity in sectors
  PutLe(file, 20, 1, 8);          // sectors per grain
  PutLe(file, 44, 64, 4);         // entries per grain table
  PutLe(file, 56, 1, 8);          // grain directory sector
  for (int i = 0; i < tables; ++i)
    PutLe(file, 512 + i * 4, 2, 4);
  for (int i = 0; i < 64; ++i)
    PutLe(file, 1024 + i * 4, 3, 4);
  return file;
}

// Tables that many entries of the level above name at once, as no tool writes them: a file of
// a few kilobytes would have the parser walk one table once for each entry, hours for a file of
// a few megabytes naming a disk of petabytes. Such a table is not trusted; one entry naming
// the table is read as ever.
TEST(ContainerTables, TablesSharedByManyEntriesAreNotTrusted) {
  const test::TempDir dir;
  struct Case {
    const char* name;
    ContainerFormat format;
    std::vector<uint8_t> file;
    bool trusted;
  } cases[] = {
      {"qcow2, one L1 entry", ContainerFormat::kQcow2, Qcow2SharingItsTable(1), true},
      {"qcow2, every L1 entry", ContainerFormat::kQcow2, Qcow2SharingItsTable(64), false},
      {"vmdk, one directory entry", ContainerFormat::kVmdk, VmdkSharingItsTable(1), true},
      {"vmdk, every directory entry", ContainerFormat::kVmdk, VmdkSharingItsTable(64), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir.path() / "table.img";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.file.data()),
               static_cast<std::streamsize>(c.file.size()));
    const auto allocation = ReadContainerAllocation(c.format, path.string(), 2 << 20);
    EXPECT_EQ(allocation.has_value(), c.trusted);
    if (!allocation || !c.trusted)
      continue;
    // The table's 64 clusters of 512 bytes: the first 32 KiB of the disk, all in the file.
    ASSERT_EQ(allocation->data.size(), 1u);
    EXPECT_EQ(allocation->data[0].first, 0u);
    EXPECT_EQ(allocation->data[0].end, 32u << 10);
    EXPECT_TRUE(allocation->missing.empty());
  }
}

}  // namespace
}  // namespace bootlens
