// SPDX-License-Identifier: Apache-2.0
// The real backends: image files, a fake sysfs tree behind a real block device node, and a
// loop device where the machine lets us attach one.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>

#include "device/get_drive_result.h"
#include "devicecmd/block_device_channel.h"
#include "diskio/drive_catalogue.h"
#include "diskio/image_file_source.h"
#include "diskio/system_error.h"
#include "drives/drive_device.h"
#include "oscommon/sysfs.h"
#include "test_disk_image.h"
#include "test_support.h"

namespace bootlens {
namespace {

namespace fs = std::filesystem;

// The iterator holds a descriptor on the directory it lists, so each count includes that one too.
// Only the difference between two counts means anything.
int OpenDescriptorCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

fs::path MakeImage(const fs::path& dir, uintmax_t bytes) {
  const fs::path path = dir / "disk.img";
  test::WriteZeroImage(path, bytes);
  return path;
}

TEST(ImageFileChannel, AnswersAsFileBackedVirtualDisk) {
  test::TempDir dir;
  // 3 MiB is 3145728 bytes and the extra sector makes 3146240, so a size rounded down to whole
  // mebibytes would show.
  const fs::path image = MakeImage(dir.path(), 3 * 1024 * 1024 + 512);
  // The source is a temporary that is gone after this statement, so the channel must work without
  // referring back to it.
  OpenedChannel opened = OpenDriveChannel(ImageFileSource(image.string()));
  ASSERT_NE(opened.channel, nullptr);
  DeviceChannel& channel = *opened.channel;

  const StorageDescriptorAnswer descriptor = channel.QueryStorageDescriptor();
  EXPECT_EQ(descriptor.error_number, 0);
  EXPECT_EQ(descriptor.descriptor.bus_type, bus_type::kFileBackedVirtual);
  EXPECT_EQ(descriptor.descriptor.vendor, "Disk image file");
  EXPECT_EQ(descriptor.descriptor.product, "disk.img");
  EXPECT_EQ(descriptor.descriptor.serial, "3146240 bytes");

  const GeometryAnswer geometry = channel.QueryGeometry();
  EXPECT_EQ(geometry.error_number, 0);
  EXPECT_EQ(geometry.disk_size, 3146240u);
  EXPECT_EQ(geometry.logical_sector_size, 512u);
  EXPECT_EQ(geometry.media_type, media_type::kFixed);

  std::array<uint8_t, kIdentifyDataBytes> identify{};
  std::array<uint8_t, kInquiryDataBytes> inquiry{};
  // An image has no device to take these commands. The errno is translated before it is compared,
  // because callers see the system error code and not the errno.
  for (const PassThroughAnswer& answer :
       {channel.EnableSmartOperations(), channel.IdentifyDevice(identify),
        channel.Inquiry(InquiryPage::kStandard, inquiry)}) {
    EXPECT_EQ(SystemErrorFromErrno(answer.error_number), syserr::kNotSupported);
  }
}

TEST(ImageFileChannel, GetDriveResultReportsTheImageAndClosesItOnEveryPath) {
  test::TempDir dir;
  const fs::path image = MakeImage(dir.path(), 8 * 1024 * 1024);
  // The drive number given to GetDriveResult is the position in this list: 0 is the image, 1 a
  // directory and 2 a path that does not exist.
  ScopedActiveCatalogue catalogue(DriveCatalogue::FromPaths(
      {image.string(), dir.path().string(), (dir.path() / "missing.img").string()}));
  // Counted once the catalogue exists, so whatever it may hold open is in both counts and only
  // leaks from the calls below change the second.
  const int descriptors = OpenDescriptorCount();

  TDriveResult result;
  ASSERT_TRUE(GetDriveResult(0, result));
  EXPECT_EQ(result.ErrorText, "");
  EXPECT_EQ(result.BusTypeName, "eFileBackedVirtual");
  EXPECT_EQ(result.DiskSize, 8388608u);
  EXPECT_EQ(result.SectorCount, 16384u);
  EXPECT_EQ(result.LogicalSectorSize, 512);
  EXPECT_EQ(result.PhysicalSectorSize, 512);

  // The same result object is used again, so each failure has to replace the texts of the call
  // before it. A plain read-only open of a directory succeeds on Linux, yet the drive must still
  // be refused with EISDIR.
  EXPECT_FALSE(GetDriveResult(1, result));
  EXPECT_EQ(result.ErrorText, "Unable to open: " + dir.path().string() + ": " +
                                  SystemErrorText(SystemErrorFromErrno(EISDIR)));
  EXPECT_FALSE(GetDriveResult(2, result));
  EXPECT_TRUE(result.ErrorText.starts_with("Unable to open: ")) << result.ErrorText;
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

// The first block device node in /dev, or empty when the machine shows none.
std::string AnyBlockDeviceNode() {
  std::error_code error;
  // With the error code overload an unreadable /dev gives an empty range instead of an exception,
  // and the caller then skips its test.
  for (const auto& entry : fs::directory_iterator("/dev", error)) {
    struct stat st {};
    // stat follows symbolic links, so a link to a block device will do as well: the caller needs a
    // device number, not a particular disk.
    if (stat(entry.path().c_str(), &st) == 0 && S_ISBLK(st.st_mode))
      return entry.path().string();
  }
  return "";
}

// A sysfs tree in a temporary directory whose /dev/block entry for `node` points at a disk
// directory below `device_path`, with the given device attributes.
class FakeSysfs {
 public:
  FakeSysfs(const std::string& node, const std::string& device_path,
            const std::map<std::string, std::string>& device_attributes, bool removable) {
    struct stat st {};
    EXPECT_EQ(stat(node.c_str(), &st), 0);
    // The leading slash has to go, because joining an absolute path would discard the temporary
    // root and name a directory in the real file system.
    const fs::path disk = root_.path() / device_path.substr(1);
    fs::create_directories(disk / "device");
    // Each value ends in a newline, as in the kernel's own files. The tests expect the values
    // without it, so the reader has to strip it.
    for (const auto& [name, text] : device_attributes)
      std::ofstream(disk / "device" / name) << text << '\n';
    std::ofstream(disk / "removable") << (removable ? "1\n" : "0\n");
    fs::create_directories(root_.path() / "dev/block");
    // The link is named after the node's numbers, such as 8:0 for major 8 and minor 0, which is
    // how a device number leads to its disk directory.
    fs::create_directory_symlink(
        disk, root_.path() / "dev/block" /
                  (std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev))));
    // The root is a setting of the whole process, so only one of these objects may be alive at a
    // time. It is switched last, when the tree is complete.
    SetSysfsRootForTesting(root_.path().string());
  }
  // This body runs before root_ is destroyed, so the setting never names a tree that has been
  // removed.
  ~FakeSysfs() { SetSysfsRootForTesting("/sys"); }

 private:
  test::TempDir root_;
};

TEST(BlockDeviceChannel, DescriptorFromTheKernelsRecords) {
  // The node lends only its device number. The channel below gets an empty descriptor, so the
  // answers have to come from the fake tree and not from the real disk.
  const std::string node = AnyBlockDeviceNode();
  if (node.empty())
    GTEST_SKIP() << "no block device node to stand in";
  struct Case {
    const char* name;
    std::string path;
    std::map<std::string, std::string> attributes;
    bool removable;
    int32_t bus_type;
    std::string serial;
  } cases[] = {
      {"libata disk",
       "/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda",
       {{"type", "0"},
        {"vendor", "ATA     "},
        {"model", "WDC WD10EZEX-08W"},
        {"rev", "1A01"},
        {"serial", "WD-WCC6Y7HLE2P4"}},
       false,
       bus_type::kAta,
       ""},  // the serial comes from identify data instead
      {"USB stick",
       "/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb",
       {{"type", "0"},
        {"vendor", "SanDisk "},
        {"model", "Ultra Fit       "},
        {"rev", "1.00"},
        {"serial", "4C530001230515116123"}},
       true,
       bus_type::kUsb,
       "4C530001230515116123"},
      {"eMMC",
       "/devices/platform/fe310000.mmc/mmc_host/mmc0/mmc0:0001/block/mmcblk0",
       {{"type", "MMC"}, {"name", "8GTF4R"}, {"serial", "0x1234abcd"}},
       false,
       bus_type::kMmc,
       "0x1234abcd"},
  };
  for (const auto& c : cases) {
    // Built anew for each case and declared before the channel, so the tree outlives the channel
    // and is gone before the next case sets its own root.
    FakeSysfs sysfs(node, c.path, c.attributes, c.removable);
    BlockDeviceChannel channel(node, UniqueFd());
    const StorageDescriptorAnswer answer = channel.QueryStorageDescriptor();
    ASSERT_EQ(answer.error_number, 0) << c.name;
    const StorageDescriptor& d = answer.descriptor;
    EXPECT_EQ(d.bus_type, c.bus_type) << c.name;
    // Holds for the eMMC case too, whose type attribute is the word MMC and not a number.
    EXPECT_EQ(d.device_type, 0) << c.name;
    EXPECT_EQ(d.removable, c.removable) << c.name;
    EXPECT_EQ(d.serial, c.serial) << c.name;
    // A missing attribute counts as an empty text, so the eMMC case, which has no vendor, must
    // report an empty one.
    const auto attribute = [&c](const std::string& name) {
      auto it = c.attributes.find(name);
      return it == c.attributes.end() ? std::string() : it->second;
    };
    // The padding is part of the expected text: "ATA" keeps its five trailing spaces, and only the
    // newline is dropped.
    EXPECT_EQ(d.vendor, attribute("vendor")) << c.name;
    EXPECT_EQ(d.product, c.attributes.contains("model") ? attribute("model") : attribute("name"))
        << c.name;
  }
}

// Attaches an image to a free loop device for the life of the object, where the machine
// allows it (root and losetup).
class LoopDevice {
 public:
  // Every way of failing leaves node_ empty, which tells the test to skip and the destructor that
  // there is nothing to detach.
  explicit LoopDevice(const fs::path& image) {
    if (geteuid() != 0 || !test::HaveTool("losetup"))
      return;
    std::string output;
    if (test::RunCommand("PATH=$PATH:/usr/sbin:/sbin losetup -f --show " + image.string(),
                         &output) != 0)
      return;
    // losetup prints the node it chose followed by a newline, which would otherwise become part of
    // the path.
    while (!output.empty() && output.back() == '\n')
      output.pop_back();
    node_ = output;
  }
  ~LoopDevice() {
    if (!node_.empty())
      test::RunCommand("PATH=$PATH:/usr/sbin:/sbin losetup -d " + node_);
  }
  const std::string& node() const { return node_; }

 private:
  std::string node_;
};

TEST(BlockDeviceChannel, LoopDeviceIsAFileBackedVirtualDiskWithoutPassThrough) {
  test::TempDir dir;
  // Declared after the directory, so the loop device is detached before the image beneath it is
  // deleted.
  LoopDevice loop(MakeImage(dir.path(), 2 * 1024 * 1024));
  if (loop.node().empty())
    GTEST_SKIP() << "cannot attach a loop device here";
  ScopedActiveCatalogue catalogue(DriveCatalogue::FromPaths({loop.node()}));
  const int descriptors = OpenDescriptorCount();
  TDriveResult result;
  // The call succeeds even though an error text is left behind, as the last check shows: a refused
  // INQUIRY does not make the drive unusable.
  ASSERT_TRUE(GetDriveResult(0, result)) << result.ErrorText;
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  EXPECT_EQ(result.BusType, bus_type::kFileBackedVirtual);
  EXPECT_EQ(result.BusTypeName, "eFileBackedVirtual");
  EXPECT_EQ(result.DiskSize, 2097152u);
  EXPECT_EQ(result.LogicalSectorSize, 512);
  EXPECT_EQ(result.SectorCount, 4096u);
  EXPECT_EQ(result.MediaType, media_type::kFixed);
  // No SCSI device behind a loop device: the INQUIRY for its missing texts is not supported.
  EXPECT_EQ(result.ErrorText,
            "IOCTL_SCSI_PASS_THROUGH Command Failed: " + SystemErrorText(syserr::kNotSupported));
}

}  // namespace
}  // namespace bootlens
