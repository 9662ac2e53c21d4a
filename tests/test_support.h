// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "diskio/drive_catalogue.h"
#include "diskio/scripted_drive_source.h"
#include "diskio/sector_buffer.h"
#include "test_disk_image.h"

namespace bootlens::test {

// A scripted drive of the disk's bytes.
inline std::shared_ptr<ScriptedDriveSource> ScriptedDrive(const DiskBytes& disk) {
  return std::make_shared<ScriptedDriveSource>(disk.bytes());
}

// A catalogue with the given scripted drives as drives 0, 1, ...
DriveCatalogue CatalogueOf(std::vector<std::shared_ptr<ScriptedDriveSource>> drives);

// A context of `drive` with the given logical sector size, made without reading the drive.
DiskContext ContextOf(std::shared_ptr<const DriveSource> drive, uint32_t sector_size = 512);

// A fresh temporary directory, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs a shell command; returns its exit status and fills `output` with stdout and stderr.
int RunCommand(const std::string& command, std::string* output = nullptr);

// Whether a tool is on the PATH.
bool HaveTool(const std::string& name);

// Why no loop device can be attached here (not root, no loop devices, a container that offers
// the control node but refuses to attach), or empty when one can.
std::string LoopDevicesUnavailable();

// The sample disk image of scripts/make-sample-image, built with the tests. Tests copy it
// before anything that could change it.
inline std::string SampleImagePath() {
  return BOOTLENS_SAMPLE_IMAGE;
}

// The lines of a text, without their line ends.
std::vector<std::string> SplitLines(const std::string& text);

// Whether `line` is one of `lines`.
bool HasLine(const std::vector<std::string>& lines, const std::string& line);

// The lines that start with `prefix`, in their order.
std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& prefix);

// Reads a whole file.
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);

// Copies a file and keeps its holes: the sample images are tens of MiB, mostly zeros, and a
// full copy would write every byte of them.
void CopySparse(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether two files hold the same bytes; read piece by piece, without holding either whole.
bool SameFileBytes(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace bootlens::test
