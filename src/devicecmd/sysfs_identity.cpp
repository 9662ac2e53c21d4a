// SPDX-License-Identifier: Apache-2.0
#include "devicecmd/sysfs_identity.h"

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>

#include "oscommon/sysfs.h"

namespace bootlens {
namespace {

namespace fs = std::filesystem;

std::string FirstOf(std::initializer_list<std::string> paths) {
  for (const auto& path : paths) {
    if (auto text = ReadSysfsText(path))
      return *text;
  }
  return "";
}

// The payload of a unit serial number page as sysfs keeps it (binary, header of four bytes).
std::string SerialFromVpdPage80(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (page.size() < 4)
    return "";
  const size_t length = (static_cast<uint8_t>(page[2]) << 8) | static_cast<uint8_t>(page[3]);
  std::string serial = page.substr(4, length);
  if (auto zero = serial.find('\0'); zero != std::string::npos)
    serial.resize(zero);
  return serial;
}

// The name of the bus or class the device belongs to ("scsi", "nvme", "virtio", "mmc").
std::string Subsystem(const std::string& device) {
  std::error_code ec;
  const fs::path target = fs::read_symlink(device + "/subsystem", ec);
  return ec ? "" : target.filename().string();
}

// A USB storage device keeps its serial on the USB device some levels above the SCSI device.
std::string SerialOfAncestor(const std::string& device) {
  std::error_code ec;
  fs::path dir = fs::canonical(device, ec);
  if (ec)
    return "";
  const fs::path devices = fs::weakly_canonical(fs::path(SysfsRoot()) / "devices", ec);
  for (dir = dir.parent_path(); dir.has_relative_path() && dir != devices;
       dir = dir.parent_path()) {
    if (Subsystem(dir.string()) == "usb") {
      if (auto serial = ReadSysfsText((dir / "serial").string()))
        return *serial;
    }
  }
  return "";
}

IdentityAnswer ScsiIdentity(const std::string& device) {
  IdentityAnswer answer;
  answer.vendor = FirstOf({device + "/vendor"});
  answer.product = FirstOf({device + "/model"});
  answer.revision = FirstOf({device + "/rev"});
  answer.serial = SerialFromVpdPage80(device + "/vpd_pg80");
  if (answer.serial.empty())
    answer.serial = SerialOfAncestor(device);
  return answer;
}

IdentityAnswer NvmeIdentity(const std::string& device) {
  IdentityAnswer answer;
  answer.vendor = "NVMe";
  answer.product = FirstOf({device + "/model"});
  answer.revision = FirstOf({device + "/firmware_rev"});
  answer.serial = FirstOf({device + "/serial"});
  return answer;
}

IdentityAnswer VirtioIdentity(const std::string& block_dir) {
  IdentityAnswer answer;
  answer.vendor = "Virtio";
  answer.serial = FirstOf({block_dir + "/serial"});
  return answer;
}

IdentityAnswer MmcIdentity(const std::string& device) {
  IdentityAnswer answer;
  answer.vendor = FirstOf({device + "/type"});
  answer.product = FirstOf({device + "/name"});
  answer.revision = FirstOf({device + "/prv", device + "/fwrev"});
  answer.serial = FirstOf({device + "/serial"});
  return answer;
}

// Any other bus: the attributes under their most common names.
IdentityAnswer OtherIdentity(const std::string& block_dir, const std::string& device) {
  IdentityAnswer answer;
  answer.vendor = FirstOf({device + "/vendor"});
  answer.product = FirstOf({device + "/model", device + "/name"});
  answer.revision = FirstOf({device + "/rev", device + "/firmware_rev", device + "/fwrev"});
  answer.serial = FirstOf({block_dir + "/serial", device + "/serial"});
  if (answer.serial.empty())
    answer.serial = SerialFromVpdPage80(device + "/vpd_pg80");
  return answer;
}

// A device without a bus device of its own: a loop device tells its file, others nothing.
IdentityAnswer DevicelessIdentity(const std::string& block_dir) {
  IdentityAnswer answer;
  if (auto backing = ReadSysfsText(block_dir + "/loop/backing_file")) {
    answer.vendor = "Loop device";
    answer.product = *backing;
  }
  return answer;
}

}  // namespace

IdentityAnswer ReadSysfsIdentityTexts(const std::string& block_dir) {
  std::error_code ec;
  // A partition's directory lies inside its disk's.
  const std::string disk_dir =
      fs::exists(block_dir + "/partition", ec) ? block_dir + "/.." : block_dir;
  const std::string device = disk_dir + "/device";
  if (!fs::exists(device, ec))
    return DevicelessIdentity(disk_dir);

  const std::string bus = Subsystem(device);
  if (bus == "scsi")
    return ScsiIdentity(device);
  if (bus.rfind("nvme", 0) == 0)
    return NvmeIdentity(device);
  if (bus == "virtio")
    return VirtioIdentity(disk_dir);
  if (bus == "mmc")
    return MmcIdentity(device);
  return OtherIdentity(disk_dir, device);
}

}  // namespace bootlens
