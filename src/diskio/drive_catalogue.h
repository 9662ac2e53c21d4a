// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "diskio/disk_context.h"
#include "diskio/drive_source.h"

namespace bootlens {

// Which device node or image file each drive number means. Drive numbers count from 0 in
// catalogue order.
class DriveCatalogue {
 public:
  DriveCatalogue() = default;
  explicit DriveCatalogue(std::vector<std::shared_ptr<const DriveSource>> drives)
      : drives_(std::move(drives)) {}

  // The paths given by the user, in that order: block device nodes become block-device
  // drives, files whose signature says container (qcow2, VMDK, VHD, VHDX, E01) are read as
  // the disk they hold, everything else as a raw image file.
  static DriveCatalogue FromPaths(const std::vector<std::string>& paths);

  // The machine's whole disks as the kernel lists them (see ListWholeDisks).
  static DriveCatalogue FromSystem();

  // The drive of that number, or nullptr when the number names no drive.
  std::shared_ptr<const DriveSource> Find(int drive_number) const;

  int Count() const { return static_cast<int>(drives_.size()); }

  // The sector size the user gave for image files (--sector-size); block devices keep their
  // own.
  void SetSectorSizeOption(std::optional<uint32_t> bytes) { sector_size_option_ = bytes; }
  std::optional<uint32_t> SectorSizeOption() const { return sector_size_option_; }

  // Reads drive `drive_number`, an image file, through the GNU ddrescue mapfile at `map_path`
  // from now on. Empty on success, else why not (a malformed map with its line, a map of
  // another size, no such drive, not an image).
  std::string UseRescueMap(int drive_number, const std::string& map_path);

  // The disk context of the drive of that number, or nullopt when the number names no drive.
  std::optional<DiskContext> OpenContext(int drive_number) const;

 private:
  std::vector<std::shared_ptr<const DriveSource>> drives_;
  std::optional<uint32_t> sector_size_option_;
};

// The catalogue that drive numbers refer to in this process. Empty until a front end sets it.
const DriveCatalogue& ActiveCatalogue();
void SetActiveCatalogue(DriveCatalogue catalogue);

// Installs a catalogue for the lifetime of the object and restores the former one after.
class ScopedActiveCatalogue {
 public:
  explicit ScopedActiveCatalogue(DriveCatalogue catalogue);
  ~ScopedActiveCatalogue();
  ScopedActiveCatalogue(const ScopedActiveCatalogue&) = delete;
  ScopedActiveCatalogue& operator=(const ScopedActiveCatalogue&) = delete;

 private:
  DriveCatalogue previous_;
};

}  // namespace bootlens
