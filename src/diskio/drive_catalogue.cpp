// SPDX-License-Identifier: Apache-2.0
#include "diskio/drive_catalogue.h"

#include <sys/stat.h>

#include "diskio/block_device_source.h"
#include "diskio/container_format.h"
#include "diskio/container_source.h"
#include "diskio/image_file_source.h"
#include "diskio/rescue_mapped_source.h"
#include "diskio/whole_disk_list.h"

namespace bootlens {
namespace {

// Turns user paths or the kernel's disk list into numbered sources and keeps the catalogue this
// process works with. Find holds the range check that UseRescueMap and OpenContext rely on.
// UseRescueMap swaps a source in place, so the drive keeps its number and contexts opened later
// read through the map. The active catalogue is one static object that the setter and the scoped
// guard replace without a lock.
DriveCatalogue& ActiveSlot() {
  static DriveCatalogue catalogue;
  return catalogue;
}

bool IsBlockDevice(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a device node counts as the device; a path that
  // cannot be examined does not.
  return stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
}

}  // namespace

DriveCatalogue DriveCatalogue::FromPaths(const std::vector<std::string>& paths) {
  std::vector<std::shared_ptr<const DriveSource>> drives;
  for (const auto& path : paths) {
    // Devices are sorted out before the format check, so a disk whose contents look like a
    // container is still read as a device.
    if (IsBlockDevice(path)) {
      drives.push_back(std::make_shared<BlockDeviceSource>(path));
    } else if (const ContainerFormat format = DetectContainerFormat(path);
               format != ContainerFormat::kNone) {
      drives.push_back(std::make_shared<ContainerSource>(path, format));
    } else {
      drives.push_back(std::make_shared<ImageFileSource>(path));
    }
  }
  return DriveCatalogue(std::move(drives));
}

DriveCatalogue DriveCatalogue::FromSystem() {
  std::vector<std::shared_ptr<const DriveSource>> drives;
  for (const auto& node : ListWholeDisks())
    drives.push_back(std::make_shared<BlockDeviceSource>(node));
  return DriveCatalogue(std::move(drives));
}

std::shared_ptr<const DriveSource> DriveCatalogue::Find(int drive_number) const {
  if (drive_number < 0 || drive_number >= Count())
    return nullptr;
  return drives_[static_cast<size_t>(drive_number)];
}

std::string DriveCatalogue::UseRescueMap(int drive_number, const std::string& map_path) {
  auto drive = Find(drive_number);
  if (drive == nullptr)
    return "no drive " + std::to_string(drive_number) + " to read with " + map_path;
  if (drive->Kind() != DriveKind::kImageFile) {
    return map_path + ": a rescue map goes with the image ddrescue wrote, not with " +
           drive->Location();
  }
  RescueMappedOpen opened = OpenWithRescueMap(std::move(drive), map_path);
  if (opened.source == nullptr)
    return opened.error;
  // The slot changes only once the map has opened, so a failure leaves the drive as it was.
  drives_[static_cast<size_t>(drive_number)] = std::move(opened.source);
  return "";
}

std::optional<DiskContext> DriveCatalogue::OpenContext(int drive_number) const {
  auto drive = Find(drive_number);
  if (drive == nullptr)
    return std::nullopt;
  return MakeDiskContext(std::move(drive), sector_size_option_);
}

const DriveCatalogue& ActiveCatalogue() {
  // This refers to the slot itself, so a later replacement shows through a reference already held.
  return ActiveSlot();
}

void SetActiveCatalogue(DriveCatalogue catalogue) {
  ActiveSlot() = std::move(catalogue);
}

ScopedActiveCatalogue::ScopedActiveCatalogue(DriveCatalogue catalogue) : previous_(ActiveSlot()) {
  ActiveSlot() = std::move(catalogue);
}

ScopedActiveCatalogue::~ScopedActiveCatalogue() {
  // Nested guards must end in reverse order of creation for each to restore what it found.
  ActiveSlot() = std::move(previous_);
}

}  // namespace bootlens
