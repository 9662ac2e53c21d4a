// SPDX-License-Identifier: Apache-2.0
// The search on disks partitioned and formatted by the real tools, then damaged in the ways
// disks lose their partitions. The truth is what the partitioning tool reported before the
// damage; the search must find each of those partitions at its start with its size, invent
// none, and leave the image as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "diskio/image_file_source.h"
#include "scan/search_disk.h"
#include "test_support.h"
#include "tool_made_disks.h"

namespace bootlens {
namespace {

const std::string kPath = "PATH=\"$PATH:/usr/sbin:/sbin\" ";

struct TruthPartition {
  uint64_t start = 0;
  uint64_t sectors = 0;
  std::string type;  // the file system made in it, as libblkid names it
};

void RunTool(const std::string& command) {
  std::string output;
  ASSERT_EQ(test::RunCommand(kPath + command, &output), 0) << command << ": " << output;
}

// The image's checksum: the search must leave every byte as it was.
std::string Checksum(const std::filesystem::path& path) {
  std::string output;
  EXPECT_EQ(test::RunCommand("cksum '" + path.string() + "'", &output), 0);
  return output;
}

// The partitions sfdisk reports for the image, extended ones left out.
std::vector<std::pair<uint64_t, uint64_t>> SfdiskPartitions(const std::filesystem::path& image) {
  std::string output;
  EXPECT_EQ(test::RunCommand(kPath + "sfdisk -J '" + image.string() + "'", &output), 0) << output;
  std::vector<std::pair<uint64_t, uint64_t>> partitions;
  const auto table = nlohmann::json::parse(output, nullptr, false);
  if (table.is_discarded())
    return partitions;
  for (const auto& p : table["partitiontable"]["partitions"]) {
    const std::string type = p.value("type", "");
    if (type == "5" || type == "f" || type == "85")
      continue;
    partitions.emplace_back(p["start"].get<uint64_t>(), p["size"].get<uint64_t>());
  }
  return partitions;
}

void WipeSectors(const std::filesystem::path& image, uint64_t first, uint64_t count,
                 uint32_t sector_size = 512) {
  RunTool("dd if=/dev/zero of='" + image.string() + "' bs=" + std::to_string(sector_size) +
          " seek=" + std::to_string(first) + " count=" + std::to_string(count) +
          " conv=notrunc status=none");
}

// Formats each truth partition of the image, whose table is already written, with the tool
// for its type.
void FormatAll(const std::filesystem::path& image, const std::vector<TruthPartition>& truth,
               uint32_t sector_size = 512) {
  const std::string size = std::to_string(sector_size);
  for (const TruthPartition& p : truth) {
    std::string mkfs;
    if (p.type == "vfat32")
      mkfs = "mkfs.fat -F 32 -S " + size + " -n LOSTFAT";
    else if (p.type == "vfat16")
      mkfs = "mkfs.fat -F 16 -n LOSTFAT16";
    else if (p.type == "vfat12")
      mkfs = "mkfs.fat -F 12 -n LOSTFAT12";
    else if (p.type == "ntfs")
      mkfs = "mkntfs -q -F -Q -L LOSTNTFS -s " + size;
    else if (p.type == "exfat")
      mkfs = "mkfs.exfat -L LOSTEXFAT";
    else if (p.type == "ext4")
      mkfs =
          "mke2fs -q -F -t ext4 -L lostext4" + std::string(sector_size == 4096 ? " -b 4096" : "");
    else if (p.type == "swap")
      mkfs = "mkswap -L lostswap";
    else if (p.type == "xfs")
      mkfs = "mkfs.xfs -q -L lostxfs -s size=" + size;
    else if (p.type == "btrfs")
      mkfs = "mkfs.btrfs -q -L lostbtrfs";
    ASSERT_FALSE(mkfs.empty()) << p.type;
    test::FormatPartition(image, p.start, p.sectors, kPath + mkfs, sector_size);
  }
}

std::string BaseType(const std::string& type) {
  return type.starts_with("vfat") ? "vfat" : type;
}

ScanResult Search(const std::filesystem::path& image, uint32_t sector_size = 512, bool deep = false,
                  uint32_t block_bytes = ScanOptions{}.block_bytes) {
  const DiskContext disk =
      MakeDiskContext(std::make_shared<ImageFileSource>(image.string()), sector_size);
  ScanOptions options;
  options.deep = deep;
  options.block_bytes = block_bytes;
  return SearchDisk(disk, options, nullptr);
}

std::string FindsText(const ScanResult& result) {
  std::string text;
  for (const ScanFind& f : result.found)
    text += "  " + f.type + " at " + std::to_string(f.start) + ", " + std::to_string(f.sectors) +
            " sectors\n";
  for (const ScanDrop& d : result.dropped)
    text += "  dropped " + d.what + ": " + d.reason + "\n";
  return text;
}

// Every truth partition found at its start with its size (less what a file system leaves
// unused at the end: part of one 4 KiB block), and nothing else found.
void ExpectFindsAre(const ScanResult& result, const std::vector<TruthPartition>& truth,
                    uint32_t sector_size = 512) {
  ASSERT_EQ(result.found.size(), truth.size()) << FindsText(result);
  const uint64_t slack = 4096 / sector_size;
  for (size_t i = 0; i < truth.size(); ++i) {
    const ScanFind& f = result.found[i];
    SCOPED_TRACE(truth[i].type + " at " + std::to_string(truth[i].start));
    EXPECT_EQ(f.start, truth[i].start) << FindsText(result);
    EXPECT_LE(f.sectors, truth[i].sectors);
    EXPECT_GE(f.sectors + slack, truth[i].sectors);
    EXPECT_EQ(f.type.substr(0, BaseType(truth[i].type).size()), BaseType(truth[i].type));
    EXPECT_FALSE(f.evidence.empty());
  }
}

// Applies the proposed script to a copy of the damaged image with sfdisk and compares the
// partitions it makes with the truth.
void ExpectProposalRecreates(const std::filesystem::path& image, const ScanResult& result,
                             const std::vector<std::pair<uint64_t, uint64_t>>& truth) {
  ASSERT_FALSE(result.proposed_sfdisk.empty());
  const auto copy = image.string() + ".proposed";
  test::CopySparse(image, copy);
  const auto script = image.string() + ".script";
  std::ofstream(script) << result.proposed_sfdisk;
  RunTool("sfdisk --quiet --no-tell-kernel '" + copy + "' < '" + script + "'");
  EXPECT_EQ(SfdiskPartitions(copy), truth) << result.proposed_sfdisk;
}

struct Damage {
  std::string name;
  std::function<void(const std::filesystem::path&)> apply;
  std::vector<size_t> outside_table;  // the truth partitions the damaged table no longer lists
  bool recreate = false;              // also apply the proposed script and compare
};

// Each damage on a fresh copy of `base`: finds as the truth, in the table where the table
// still lists them, the image unchanged by the search.
void CheckDamages(const std::filesystem::path& base, const std::vector<TruthPartition>& truth,
                  const std::vector<Damage>& damages, uint32_t sector_size = 512) {
  const auto before = SfdiskPartitions(base);
  ASSERT_EQ(before.size(), truth.size());
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    const auto image = base.parent_path() / ("damaged-" + std::to_string(&damage - &damages[0]));
    test::CopySparse(base, image);
    damage.apply(image);
    const std::string hash = Checksum(image);
    const ScanResult result = Search(image, sector_size);
    EXPECT_EQ(Checksum(image), hash) << "the search changed the image";
    ExpectFindsAre(result, truth, sector_size);
    for (size_t i = 0; i < result.found.size() && i < truth.size(); ++i) {
      const bool outside = std::find(damage.outside_table.begin(), damage.outside_table.end(), i) !=
                           damage.outside_table.end();
      EXPECT_EQ(result.found[i].in_table, outside ? TableCover::kNone : TableCover::kExact)
          << "find " << i;
    }
    if (damage.recreate)
      ExpectProposalRecreates(image, result, before);
  }
}

bool HaveTools(const std::vector<std::string>& tools, std::string& missing) {
  for (const auto& tool : tools) {
    if (!test::HaveTool(tool))
      missing += " " + tool;
  }
  return missing.empty();
}

std::vector<size_t> All(size_t count) {
  std::vector<size_t> all(count);
  for (size_t i = 0; i < count; ++i)
    all[i] = i;
  return all;
}

// An MBR disk: FAT32, NTFS and an extended partition of ext4, swap and exFAT.
TEST(ScanToolDisks, MbrDiskWithLogicalPartitions) {
  std::string missing;
  if (!HaveTools({"sfdisk", "mkfs.fat", "mkntfs", "mke2fs", "mkswap", "mkfs.exfat"}, missing))
    GTEST_SKIP() << "missing tools:" << missing;
  test::TempDir dir;
  const auto base = dir.path() / "mbr.img";
  test::SfdiskImage(base, 200, "label: dos\n,40M,c\n,40M,7\n,,5\n,30M,83\n,20M,82\n,,7\n");
  std::vector<TruthPartition> truth;
  const std::vector<std::string> types = {"vfat32", "ntfs", "ext4", "swap", "exfat"};
  const auto partitions = SfdiskPartitions(base);
  ASSERT_EQ(partitions.size(), types.size());
  for (size_t i = 0; i < types.size(); ++i)
    truth.push_back({partitions[i].first, partitions[i].second, types[i]});
  FormatAll(base, truth);
  const uint64_t first_ebr = 165888;  // where sfdisk put the extended partition
  ASSERT_EQ(truth[2].start, first_ebr + 2048);

  const auto wipe = [](uint64_t first, uint64_t count) {
    return [=](const std::filesystem::path& image) { WipeSectors(image, first, count); };
  };
  const std::vector<Damage> damages = {
      {"undamaged", [](const std::filesystem::path&) {}, {}},
      {"sector 0 zeroed", wipe(0, 1), {0, 1, 2, 3, 4}, true},
      {"only the entries zeroed",
       [](const std::filesystem::path& image) {
         RunTool("dd if=/dev/zero of='" + image.string() +
                 "' bs=1 seek=446 count=64 conv=notrunc status=none");
       },
       {0, 1, 2, 3, 4}},
      {"partition 2 deleted with sfdisk",
       [](const std::filesystem::path& image) {
         RunTool("sfdisk --quiet --no-tell-kernel --delete '" + image.string() + "' 2");
       },
       {1}},
      {"first EBR zeroed", wipe(first_ebr, 1), {2, 3, 4}},
      {"first MiB wiped", wipe(0, 2048), {0, 1, 2, 3, 4}},
      {"FAT32 boot sector zeroed, its backup intact", wipe(truth[0].start, 1), {}},
      {"NTFS boot sector zeroed, its backup intact", wipe(truth[1].start, 1), {}},
      {"ext4 superblock zeroed, its group backups intact", wipe(truth[2].start + 2, 2), {}},
      {"exFAT boot region zeroed, its backup intact", wipe(truth[4].start, 12), {}},
      {"table and every first boot sector gone",
       [&](const std::filesystem::path& image) {
         WipeSectors(image, 0, 2048);
         WipeSectors(image, truth[0].start, 1);
         WipeSectors(image, truth[1].start, 1);
         WipeSectors(image, truth[2].start + 2, 2);
         WipeSectors(image, truth[4].start, 12);
       },
       All(5), true},
  };
  CheckDamages(base, truth, damages);
}

// A GPT disk: FAT16, ext4, swap, XFS, Btrfs.
TEST(ScanToolDisks, GptDisk) {
  std::string missing;
  if (!HaveTools({"sgdisk", "sfdisk", "mkfs.fat", "mke2fs", "mkswap", "mkfs.xfs", "mkfs.btrfs"},
                 missing))
    GTEST_SKIP() << "missing tools:" << missing;
  test::TempDir dir;
  const auto base = dir.path() / "gpt.img";
  test::WriteZeroImage(base, uintmax_t{700} << 20);
  RunTool(
      "sgdisk -n1:2048:+40M -t1:0700 -n2:0:+60M -t2:8300 -n3:0:+30M -t3:8200 -n4:0:+320M "
      "-t4:8300 -n5:0:+200M -t5:8300 '" +
      base.string() + "' >/dev/null");
  std::vector<TruthPartition> truth;
  const std::vector<std::string> types = {"vfat16", "ext4", "swap", "xfs", "btrfs"};
  const auto partitions = SfdiskPartitions(base);
  ASSERT_EQ(partitions.size(), types.size());
  for (size_t i = 0; i < types.size(); ++i)
    truth.push_back({partitions[i].first, partitions[i].second, types[i]});
  FormatAll(base, truth);
  const uint64_t last = (uint64_t{700} << 20) / 512 - 1;

  const std::vector<Damage> damages = {
      {"undamaged", [](const std::filesystem::path&) {}, {}},
      {"primary header and array zeroed",
       [](const std::filesystem::path& image) { WipeSectors(image, 1, 33); },
       {}},
      {"both headers zeroed",
       [&](const std::filesystem::path& image) {
         WipeSectors(image, 0, 34);
         WipeSectors(image, last - 32, 33);
       },
       All(5), true},
      {"first MiB wiped, backup GPT intact",
       [](const std::filesystem::path& image) { WipeSectors(image, 0, 2048); },
       {},
       true},
  };
  CheckDamages(base, truth, damages);
}

// Logical partitions at sectors no partitioning tool aligns to: the default search finds
// them through the extended boot records that name them; with the first of those records
// gone, only --deep, which lets volumes start anywhere, finds the first logical partition.
TEST(ScanToolDisks, UnalignedLogicalPartitions) {
  std::string missing;
  if (!HaveTools({"sfdisk", "mkfs.fat", "mke2fs"}, missing))
    GTEST_SKIP() << "missing tools:" << missing;
  test::TempDir dir;
  const auto base = dir.path() / "unaligned.img";
  test::SfdiskImage(base, 64,
                    "label: dos\nstart=2048,size=20000,type=83\nstart=30000,type=5\n"
                    "start=30101,size=40000,type=6\nstart=70207,size=30000,type=83\n");
  const auto partitions = SfdiskPartitions(base);
  ASSERT_EQ(partitions.size(), 3u);
  ASSERT_EQ(partitions[1].first, 30101u);
  const std::vector<TruthPartition> truth = {{partitions[0].first, partitions[0].second, "ext4"},
                                             {partitions[1].first, partitions[1].second, "vfat16"},
                                             {partitions[2].first, partitions[2].second, "ext4"}};
  FormatAll(base, truth);

  WipeSectors(base, 0, 1);
  ExpectFindsAre(Search(base), truth);
  WipeSectors(base, 30000, 1);  // the first EBR, which names logical 5
  const ScanResult shallow = Search(base);
  ASSERT_EQ(shallow.found.size(), 2u) << FindsText(shallow);
  EXPECT_EQ(shallow.found[1].start, truth[2].start);
  ExpectFindsAre(Search(base, 512, true), truth);
}

// An LVM physical volume made by pvcreate (on a loop device over the partition: LVM takes only
// block devices), its table gone: found at its start from the label in its second sector, with
// the size the label keeps, and proposed as type 8e.
TEST(ScanToolDisks, LvmPhysicalVolumeWithoutItsTable) {
  std::string missing;
  if (!HaveTools({"sfdisk", "pvcreate", "losetup", "mke2fs"}, missing))
    GTEST_SKIP() << "missing tools:" << missing;
  if (const std::string why = test::LoopDevicesUnavailable(); !why.empty())
    GTEST_SKIP() << why;
  test::TempDir dir;
  const auto base = dir.path() / "lvm.img";
  test::SfdiskImage(base, 64,
                    "label: dos\nstart=2048,size=40960,type=8e\nstart=43008,size=20000,type=83\n");
  const auto partitions = SfdiskPartitions(base);
  ASSERT_EQ(partitions.size(), 2u);
  // Udev and the devices file are left out: the volume is made on a bare loop device.
  RunTool("L=$(losetup -f --show -o " + std::to_string(partitions[0].first * 512) +
          " --sizelimit " + std::to_string(partitions[0].second * 512) + " '" + base.string() +
          "') && trap 'losetup -d $L' EXIT && DM_DISABLE_UDEV=1 LVM_SUPPRESS_FD_WARNINGS=1 "
          "pvcreate -q -ff -y --config 'devices { use_devicesfile=0 filter=[\"a|.*|\"] } "
          "activation { udev_sync=0 udev_rules=0 }' $L");
  const std::vector<TruthPartition> truth = {
      {partitions[0].first, partitions[0].second, "LVM2_member"},
      {partitions[1].first, partitions[1].second, "ext4"}};
  FormatAll(base, {truth[1]});
  WipeSectors(base, 0, 1);

  const ScanResult result = Search(base);
  ExpectFindsAre(result, truth);
  ASSERT_FALSE(result.found.empty());
  const ScanFind& volume = result.found[0];
  EXPECT_EQ(volume.sectors, truth[0].sectors);
  EXPECT_EQ(volume.uuid.size(), 38u) << volume.uuid;  // LVM's 32 characters in 7 groups
  EXPECT_EQ(volume.evidence.front(), "LVM2 label at " + std::to_string(truth[0].start + 1))
      << FindsText(result);
  for (const std::string& e : volume.evidence)
    EXPECT_EQ(e.find("first copy not found"), std::string::npos) << e;
  EXPECT_NE(result.proposed_sfdisk.find("start=2048, size=40960, type=8e"), std::string::npos)
      << result.proposed_sfdisk;
}

// A LUKS volume keeps no size of its own: with its table gone it is found at its start,
// named by its header, and reaches as far as the next find or the end of the disk.
TEST(ScanToolDisks, LuksVolumeWithoutItsTable) {
  std::string missing;
  if (!HaveTools({"sfdisk", "cryptsetup", "mkswap"}, missing))
    GTEST_SKIP() << "missing tools:" << missing;
  test::TempDir dir;
  const auto base = dir.path() / "luks.img";
  test::SfdiskImage(base, 64, "label: dos\n,32M,83\n,,82\n");
  const auto partitions = SfdiskPartitions(base);
  const auto key = dir.path() / "key";
  std::ofstream(key) << "not a secret";
  test::FormatPartition(base, partitions[0].first, partitions[0].second,
                        kPath +
                            "cryptsetup luksFormat -q --type luks2 --pbkdf pbkdf2 "
                            "--pbkdf-force-iterations 1000 --label lostluks --key-file '" +
                            key.string() + "'");
  FormatAll(base, {{partitions[1].first, partitions[1].second, "swap"}});
  WipeSectors(base, 0, 1);

  const ScanResult result = Search(base);
  ASSERT_EQ(result.found.size(), 2u) << FindsText(result);
  const ScanFind& luks = result.found[0];
  EXPECT_EQ(luks.start, partitions[0].first);
  EXPECT_EQ(luks.type, "crypto_LUKS");
  EXPECT_EQ(luks.label, "lostluks");
  EXPECT_FALSE(luks.size_known);
  EXPECT_EQ(luks.End() + 1, partitions[1].first);
  EXPECT_EQ(result.found[1].start, partitions[1].first);
}

// A disk image stored as a file in a file system is not a partition of the disk: its MBR is
// listed among the tables (an MBR of one entry has an EBR's shape), its volume dropped as
// lying inside the file system that holds it.
TEST(ScanToolDisks, DiskImageStoredInAFileSystem) {
  std::string missing;
  if (!HaveTools({"sfdisk", "mkfs.fat", "mke2fs"}, missing))
    GTEST_SKIP() << "missing tools:" << missing;
  test::TempDir dir;
  const auto files = dir.path() / "files";
  std::filesystem::create_directory(files);
  const auto inner = files / "inner.img";
  test::SfdiskImage(inner, 8, "label: dos\n,,c\n");
  const auto inner_partitions = SfdiskPartitions(inner);
  FormatAll(inner, {{inner_partitions[0].first, inner_partitions[0].second, "vfat12"}});
  std::filesystem::remove(inner.string() + ".sfdisk");

  const auto base = dir.path() / "outer.img";
  test::SfdiskImage(base, 64, "label: dos\n,,83\n");
  const auto partitions = SfdiskPartitions(base);
  // mke2fs copies the folder's files into the new file system itself: no mount needed.
  test::FormatPartition(base, partitions[0].first, partitions[0].second,
                        kPath + "mke2fs -q -F -t ext4 -b 4096 -d '" + files.string() + "'");
  const ScanResult result = Search(base);
  ExpectFindsAre(result, {{partitions[0].first, partitions[0].second, "ext4"}});
  bool inside = false;
  for (const ScanDrop& d : result.dropped)
    inside = inside || (d.what.find("vfat") != std::string::npos &&
                        d.reason.find("inside the ext4") != std::string::npos);
  EXPECT_TRUE(inside) << FindsText(result);
  bool inner_table = false;
  for (const ScanTable& t : result.tables)
    inner_table = inner_table || t.at > partitions[0].first;
  EXPECT_TRUE(inner_table);
}

// The GPT sample disk (scripts/make-gpt-sample-image) with its primary GPT zeroed: the
// backup's entries add the partitions that hold no volume (Microsoft reserved, BIOS boot),
// and the proposed script recreates all eight with their types, names and sizes.
TEST(ScanToolDisks, BackupGptKeepsPartitionsWithoutVolumes) {
  test::TempDir dir;
  const auto image = dir.path() / "gpt-sample.img";
  test::CopySparse(BOOTLENS_GPT_SAMPLE_IMAGE, image);
  const auto truth = SfdiskPartitions(image);
  ASSERT_EQ(truth.size(), 8u);
  WipeSectors(image, 1, 33);
  const ScanResult result = Search(image);
  ASSERT_EQ(result.found.size(), 8u) << FindsText(result);
  EXPECT_EQ(result.found[1].start, 73728u);
  EXPECT_EQ(result.found[1].type, "");
  ASSERT_GE(result.found[1].evidence.size(), 2u);
  EXPECT_EQ(result.found[1].evidence[1], "no file system recognised in it");
  ExpectProposalRecreates(image, result, truth);
}

// A disk partitioned over an older layout: the older file systems' leftovers inside the new
// ones are dropped, each with its reason, and only the new layout is reported.
TEST(ScanToolDisks, RepartitionedOverAnOlderLayout) {
  std::string missing;
  if (!HaveTools({"sfdisk", "mkfs.fat", "mke2fs"}, missing))
    GTEST_SKIP() << "missing tools:" << missing;
  test::TempDir dir;
  const auto base = dir.path() / "again.img";
  test::SfdiskImage(base, 200, "label: dos\n,120M,83\n,,83\n");
  auto old_layout = SfdiskPartitions(base);
  FormatAll(base, {{old_layout[0].first, old_layout[0].second, "ext4"},
                   {old_layout[1].first, old_layout[1].second, "ext4"}});
  const auto script = dir.path() / "again.sfdisk";
  std::ofstream(script) << "label: dos\n,50M,c\n,,83\n";
  RunTool("sfdisk --quiet --no-tell-kernel '" + base.string() + "' < '" + script.string() + "'");
  const auto partitions = SfdiskPartitions(base);
  const std::vector<TruthPartition> truth = {{partitions[0].first, partitions[0].second, "vfat32"},
                                             {partitions[1].first, partitions[1].second, "ext4"}};
  FormatAll(base, truth);

  const ScanResult result = Search(base);
  ExpectFindsAre(result, truth);
  EXPECT_FALSE(result.dropped.empty());
  bool stale_named = false;
  for (const ScanDrop& d : result.dropped)
    stale_named = stale_named || d.reason.find("stale") != std::string::npos ||
                  d.reason.find("inside") != std::string::npos;
  EXPECT_TRUE(stale_named) << FindsText(result);
}

// A disk of 4096-byte sectors whose table was wiped: searched with its own sector size, its
// partitions are found in its sectors.
TEST(ScanToolDisks, LargeSectorDiskWithItsTableWiped) {
  std::string missing;
  if (!HaveTools({"sfdisk", "mkfs.fat", "mke2fs", "mkntfs"}, missing))
    GTEST_SKIP() << "missing tools:" << missing;
  test::TempDir dir;
  const auto base = dir.path() / "large.img";
  test::WriteZeroImage(base, uintmax_t{256} << 20);
  // sfdisk and sgdisk take an image for a disk of 512-byte sectors; fdisk can be told.
  RunTool(
      "printf 'g\\nn\\n1\\n\\n+40M\\nn\\n2\\n\\n+60M\\nn\\n3\\n\\n+60M\\nw\\n' | fdisk -b 4096 '" +
      base.string() + "' >/dev/null");
  std::string output;
  ASSERT_EQ(
      test::RunCommand(kPath + "fdisk -b 4096 -l -o Device,Start,Sectors '" + base.string() + "'",
                       &output),
      0);
  std::vector<TruthPartition> truth;
  const std::vector<std::string> types = {"vfat32", "ext4", "ntfs"};
  for (const std::string& line : test::LinesStartingWith(test::SplitLines(output), base.string())) {
    std::istringstream fields(line);
    std::string device;
    TruthPartition p;
    fields >> device >> p.start >> p.sectors;
    p.type = types.at(truth.size());
    truth.push_back(p);
  }
  ASSERT_EQ(truth.size(), types.size()) << output;
  FormatAll(base, truth, 4096);
  const uint64_t sectors = (uint64_t{256} << 20) / 4096;
  WipeSectors(base, 0, 6, 4096);
  WipeSectors(base, sectors - 5, 5, 4096);
  const ScanResult result = Search(base, 4096);
  ExpectFindsAre(result, truth, 4096);
  EXPECT_EQ(result.sector_size, 4096u);
  for (const ScanFind& f : result.found)
    EXPECT_EQ(f.in_table, TableCover::kNone);
}

// The disk is read in blocks, a few ahead of the one looked at, and the end of each block is
// joined to the next: what is found must not depend on where the blocks end. The volumes
// start just before block ends (the exFAT boot region and the ext4 superblock reach across
// one, the ext4 superblock is found from a unit behind its volume's start), and a hole of
// several MiB lies between them and the last volume.
TEST(ScanToolDisks, FindsTheSameWhateverTheBlockSize) {
  std::string missing;
  if (!HaveTools({"sfdisk", "mkfs.exfat", "mke2fs", "mkfs.fat", "mkntfs"}, missing))
    GTEST_SKIP() << "missing tools:" << missing;
  test::TempDir dir;
  const auto base = dir.path() / "blocks.img";
  test::SfdiskImage(base, 96,
                    "label: dos\nstart=4090,size=20480,type=7\nstart=26622,size=20480,type=83\n"
                    "start=49147,size=40000,type=6\nstart=131072,size=30000,type=7\n");
  const auto partitions = SfdiskPartitions(base);
  ASSERT_EQ(partitions.size(), 4u);
  const std::vector<TruthPartition> truth = {{partitions[0].first, partitions[0].second, "exfat"},
                                             {partitions[1].first, partitions[1].second, "ext4"},
                                             {partitions[2].first, partitions[2].second, "vfat16"},
                                             {partitions[3].first, partitions[3].second, "ntfs"}};
  FormatAll(base, truth);
  WipeSectors(base, 0, 1);

  const ScanResult whole = Search(base, 512, true, 128 << 20);
  ExpectFindsAre(whole, truth);
  for (const uint32_t block_bytes : {4096u, 12288u, 65536u, 1u << 20, 3u << 20}) {
    SCOPED_TRACE("blocks of " + std::to_string(block_bytes) + " bytes");
    const ScanResult result = Search(base, 512, true, block_bytes);
    EXPECT_EQ(FindsText(result), FindsText(whole));
    EXPECT_EQ(result.scanned_sectors, whole.scanned_sectors);
  }
}

}  // namespace
}  // namespace bootlens
