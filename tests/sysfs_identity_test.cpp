// SPDX-License-Identifier: Apache-2.0
#include "devicecmd/sysfs_identity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "diskio/block_device_source.h"
#include "diskio/image_file_source.h"
#include "drives/drive_device.h"
#include "oscommon/sysfs.h"
#include "test_disk_image.h"
#include "test_support.h"

namespace bootlens {
namespace {

namespace fs = std::filesystem;

// A sysfs tree in a temporary directory, laid out as the kernel lays out its own: devices
// under devices/, the bus a device belongs to as its `subsystem` link.
class FakeSysfs {
 public:
  // The member dir_ is constructed before this body runs, so its path is ready. The root is a
  // process-wide setting, so two of these trees must not be alive at once.
  FakeSysfs() { SetSysfsRootForTesting(dir_.path().string()); }
  // This body runs before dir_ is destroyed, so the setting stops naming the directory first.
  ~FakeSysfs() { SetSysfsRootForTesting("/sys"); }

  fs::path Root() const { return dir_.path(); }

  // Writes an attribute file (created with its directories).
  void Write(const std::string& relative, const std::string& content) const {
    const fs::path path = Root() / relative;
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the content is on file before
    // the code under test reads it.
    std::ofstream(path, std::ios::binary) << content;
  }

  // The target is stored as given. A relative one is resolved from the directory that holds the
  // link, not from the working directory.
  void Link(const std::string& relative, const std::string& target) const {
    const fs::path path = Root() / relative;
    fs::create_directories(path.parent_path());
    fs::create_directory_symlink(target, path);
  }

  // devices/<device_path> as a device of `bus`, with block/<disk> below it.
  std::string AddDisk(const std::string& device_path, const std::string& bus,
                      const std::string& disk) const {
    fs::create_directories(Root() / "bus" / bus);
    const fs::path device = Root() / "devices" / device_path;
    fs::create_directories(device / "block" / disk);
    // The target is computed from the device directory, where the link lives: for device path
    // "ctrl" and bus "scsi" it is ../../bus/scsi.
    fs::create_directory_symlink(fs::relative(Root() / "bus" / bus, device), device / "subsystem");
    // Seen from block/<disk>, two levels up is the device directory itself.
    fs::create_directory_symlink("../..", device / "block" / disk / "device");
    return (device / "block" / disk).string();
  }

 private:
  test::TempDir dir_;
};

// A unit serial number page: four header bytes, the length in bytes 2 and 3, the text.
std::string VpdPage80(const std::string& serial) {
  // The braces build the string from single characters, which keeps the zero bytes; a C string
  // literal would end at the first one. A serial of 20 characters gives the header 00 80 00 14 in
  // hex. The high length byte is fixed at 0, so the serial must stay under 256 characters.
  std::string page = {0, static_cast<char>(0x80), 0, static_cast<char>(serial.size())};
  return page + serial;
}

struct Texts {
  std::string vendor, product, revision, serial;
};

// Both error fields must be 0 as well, so a query that failed with matching texts does not pass.
void ExpectTexts(const IdentityAnswer& answer, const Texts& expected) {
  EXPECT_EQ(answer.open_error, 0);
  EXPECT_EQ(answer.request_error, 0);
  EXPECT_EQ(answer.vendor, expected.vendor);
  EXPECT_EQ(answer.product, expected.product);
  EXPECT_EQ(answer.revision, expected.revision);
  EXPECT_EQ(answer.serial, expected.serial);
}

TEST(SysfsIdentity, ScsiDiskKeepsInquiryPaddingAndReadsTheSerialPage) {
  FakeSysfs sysfs;
  const std::string sda = sysfs.AddDisk("pci0000:00/ata1/host0/target0:0:0/0:0:0:0", "scsi", "sda");
  const std::string device = sysfs.Root() / "devices/pci0000:00/ata1/host0/target0:0:0/0:0:0:0";
  // Write takes paths relative to the root, hence the conversion. The expected texts keep the
  // trailing spaces and lose just the newline.
  sysfs.Write(fs::relative(device, sysfs.Root()) / "vendor", "ATA     \n");
  sysfs.Write(fs::relative(device, sysfs.Root()) / "model", "Samsung SSD 860 \n");
  sysfs.Write(fs::relative(device, sysfs.Root()) / "rev", "4B6Q\n");
  sysfs.Write(fs::relative(device, sysfs.Root()) / "vpd_pg80", VpdPage80("S3Z9NB0K123456A     "));

  ExpectTexts(ReadSysfsIdentityTexts(sda),
              {"ATA     ", "Samsung SSD 860 ", "4B6Q", "S3Z9NB0K123456A     "});
  // A partition answers with its disk's texts.
  sysfs.Write(fs::relative(sda, sysfs.Root()) / "sda1/partition", "1\n");
  // The partition directory has no device link of its own here, so the texts have to come through
  // its parent disk.
  ExpectTexts(ReadSysfsIdentityTexts(sda + "/sda1"),
              {"ATA     ", "Samsung SSD 860 ", "4B6Q", "S3Z9NB0K123456A     "});
}

TEST(SysfsIdentity, UsbStickWithoutSerialPageTakesTheUsbDeviceSerial) {
  FakeSysfs sysfs;
  const std::string usb = "pci0000:00/0000:00:14.0/usb2/2-1";
  const std::string scsi = usb + "/2-1:1.0/host4/target4:0:0/4:0:0:0";
  const std::string sdb = sysfs.AddDisk(scsi, "scsi", "sdb");
  fs::create_directories(sysfs.Root() / "bus/usb");
  sysfs.Link("devices/" + usb + "/subsystem", "../../../../bus/usb");
  // No vpd_pg80 is written for this disk, so the serial has to be found on the USB device, four
  // directories above the SCSI one.
  sysfs.Write("devices/" + usb + "/serial", "4C530001230915117453\n");
  sysfs.Write("devices/" + scsi + "/vendor", "SanDisk \n");
  sysfs.Write("devices/" + scsi + "/model", "Cruzer Blade    \n");
  sysfs.Write("devices/" + scsi + "/rev", "1.00\n");

  ExpectTexts(ReadSysfsIdentityTexts(sdb),
              {"SanDisk ", "Cruzer Blade    ", "1.00", "4C530001230915117453"});
}

TEST(SysfsIdentity, OtherBusesAnswerFromTheirOwnAttributes) {
  struct Case {
    const char* name;
    const char* bus;
    // These go beside the subsystem link. Some are there to be left out of the answer: the
    // hexadecimal vendor and device of virtio, and the manfid of mmc.
    std::vector<std::pair<std::string, std::string>> device_attributes;
    // These go into block/disk0. The virtio and platform rows keep their serial here, the nvme and
    // mmc rows on the device.
    std::vector<std::pair<std::string, std::string>> disk_attributes;
    // The nvme row has no vendor attribute and still expects a vendor text, so that text comes
    // from the bus. For mmc the card type takes the vendor's place.
    Texts expected;
  } cases[] = {
      {"nvme",
       "nvme",
       {{"model", "WDC PC SN730 SDBQNTY-512G-1001\n"},
        {"firmware_rev", "11170101\n"},
        {"serial", "20405K800123\n"}},
       {},
       {"NVMe", "WDC PC SN730 SDBQNTY-512G-1001", "11170101", "20405K800123"}},
      {"virtio",
       "virtio",
       {{"vendor", "0x1af4\n"}, {"device", "0x0002\n"}},
       {{"serial", "936633648704951\n"}},
       {"Virtio", "", "", "936633648704951"}},
      {"mmc",
       "mmc",
       {{"type", "SD\n"},
        {"name", "SD32G\n"},
        {"fwrev", "0x0\n"},
        {"serial", "0x1a2b3c4d\n"},
        {"manfid", "0x000003\n"}},
       {},
       {"SD", "SD32G", "0x0", "0x1a2b3c4d"}},
      {"other",
       "platform",
       {{"vendor", "ACME\n"}, {"model", "Disk\n"}, {"rev", "7\n"}},
       {{"serial", "XYZ\n"}},
       {"ACME", "Disk", "7", "XYZ"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh tree for every row keeps attributes of one bus from leaking into the next. The old
    // tree is destroyed before the next is built, so its reset of the root cannot undo the new
    // setting.
    FakeSysfs sysfs;
    const std::string disk = sysfs.AddDisk(std::string("ctrl-") + c.name, c.bus, "disk0");
    for (const auto& [name, text] : c.device_attributes) {
      sysfs.Write(std::string("devices/ctrl-") + c.name + "/" + name, text);
    }
    for (const auto& [name, text] : c.disk_attributes) {
      sysfs.Write(fs::relative(disk, sysfs.Root()) / name, text);
    }
    ExpectTexts(ReadSysfsIdentityTexts(disk), c.expected);
  }
}

TEST(SysfsIdentity, LoopDeviceNamesItsFile) {
  FakeSysfs sysfs;
  // The loop device gets neither a device link nor a subsystem, so its backing file is all there
  // is to identify it.
  sysfs.Write("devices/virtual/block/loop0/loop/backing_file", "/srv/images/disk.img\n");
  ExpectTexts(ReadSysfsIdentityTexts((sysfs.Root() / "devices/virtual/block/loop0").string()),
              {"Loop device", "/srv/images/disk.img", "", ""});
}

// The whole query through a real block device node, its kernel record replaced by a fake
// one: the node is only looked at, never opened.
TEST(SysfsIdentity, BlockDeviceQueryReadsTheRecordOfItsNumbers) {
  std::string node;
  struct stat st {};
  for (const auto& entry : fs::directory_iterator("/dev")) {
    // stat follows symbolic links, so a link to a block device counts too. After the break, st
    // still describes the chosen node, and its numbers are used below.
    if (stat(entry.path().c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
      node = entry.path().string();
      break;
    }
  }
  if (node.empty())
    GTEST_SKIP() << "no block device node on this machine";

  FakeSysfs sysfs;
  const std::string disk = sysfs.AddDisk("ctrl", "scsi", "sdz");
  sysfs.Write("devices/ctrl/vendor", "FAKE    \n");
  sysfs.Write("devices/ctrl/model", "Fake model      \n");
  sysfs.Write("devices/ctrl/rev", "0001\n");
  // For a node numbered 8:0 this makes dev/block/8:0 point to ../../devices/ctrl/block/sdz, so the
  // real node's numbers lead to the fake disk.
  sysfs.Link(
      "dev/block/" + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)),
      fs::relative(disk, sysfs.Root() / "dev/block").string());

  // No serial was written anywhere in the tree, so an empty one is expected and is not an error.
  ExpectTexts(QueryDriveIdentity(BlockDeviceSource(node)),
              {"FAKE    ", "Fake model      ", "0001", ""});
  EXPECT_EQ(QueryDriveIdentity(BlockDeviceSource("/dev/no-such-disk")).open_error, ENOENT);
}

TEST(ImageIdentity, SaysWhatTheFileIs) {
  test::TempDir dir;
  const fs::path image = dir.path() / "disk.img";
  // The size is three 512-byte sectors and comes back in the serial field as text.
  test::WriteImage(image, std::vector<uint8_t>(1536, 0));
  ExpectTexts(QueryDriveIdentity(ImageFileSource(image.string())),
              {"Disk image file", "disk.img", "", "1536 bytes"});

  // Without read permission the file still answers; its sector reads say why they fail.
  fs::permissions(image, fs::perms::none);
  EXPECT_EQ(QueryDriveIdentity(ImageFileSource(image.string())).open_error, 0);

  EXPECT_EQ(QueryDriveIdentity(ImageFileSource((dir.path() / "gone.img").string())).open_error,
            ENOENT);
  // A directory exists but is no image, so it is told apart from the missing file above.
  EXPECT_EQ(QueryDriveIdentity(ImageFileSource(dir.path().string())).open_error, EISDIR);
}

}  // namespace
}  // namespace bootlens
