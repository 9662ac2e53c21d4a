// SPDX-License-Identifier: Apache-2.0
#include "files/destination_guard.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

namespace bootlens {
namespace {

namespace fs = std::filesystem;

std::string DeviceNumberText(dev_t device) {
  return std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

// The sysfs directory of a block device number, or empty.
fs::path SysfsOf(dev_t device) {
  std::error_code error;
  fs::path resolved = fs::canonical("/sys/dev/block/" + DeviceNumberText(device), error);
  return error ? fs::path() : resolved;
}

// A device as sysfs names it ("sda", "sda1", "dm-0") and the whole disk it lies on.
std::string WholeDiskName(const fs::path& sysfs) {
  std::error_code error;
  if (fs::exists(sysfs / "partition", error))
    return sysfs.parent_path().filename();
  return sysfs.filename();
}

// The whole disks a block device is built on: itself (or its disk) and, through
// device-mapper, RAID or other stacking, those below it, a few levels deep.
void CollectDisks(const fs::path& sysfs, int depth, std::set<std::string>& disks) {
  if (sysfs.empty() || depth > 8)
    return;
  disks.insert(WholeDiskName(sysfs));
  std::error_code error;
  const fs::path holder = fs::exists(sysfs / "partition", error) ? sysfs.parent_path() : sysfs;
  for (const fs::path& base : {sysfs, holder}) {
    for (const auto& slave : fs::directory_iterator(base / "slaves", error)) {
      std::error_code inner;
      CollectDisks(fs::canonical(slave.path(), inner), depth + 1, disks);
    }
  }
}

// The disks a source reads: its block device's disk, or every loop device over the image.
std::set<std::string> SourceDisks(const DiskContext& disk) {
  std::set<std::string> disks;
  struct stat status {};
  if (stat(disk.location.c_str(), &status) != 0)
    return disks;
  if (S_ISBLK(status.st_mode)) {
    CollectDisks(SysfsOf(status.st_rdev), 0, disks);
    return disks;
  }
  std::error_code error;
  const fs::path image = fs::canonical(disk.location, error);
  if (error)
    return disks;
  for (const auto& entry : fs::directory_iterator("/sys/block", error)) {
    std::ifstream backing(entry.path() / "loop" / "backing_file");
    std::string backing_path;
    if (backing && std::getline(backing, backing_path) && backing_path == image.string())
      disks.insert(entry.path().filename());
  }
  return disks;
}

}  // namespace

std::string DestinationRefusal(const DiskContext& disk, const std::string& directory) {
  struct stat status {};
  if (stat(directory.c_str(), &status) != 0)
    return directory + ": " + std::strerror(errno);
  if (!S_ISDIR(status.st_mode))
    return directory + ": not a directory";
  const std::set<std::string> source = SourceDisks(disk);
  std::set<std::string> destination;
  CollectDisks(SysfsOf(status.st_dev), 0, destination);
  for (const std::string& name : destination) {
    if (source.contains(name))
      return directory + " lies on " + name + ", which is " + disk.location +
             " or is built on it: files are never copied onto the disk they are read from";
  }
  return {};
}

}  // namespace bootlens
