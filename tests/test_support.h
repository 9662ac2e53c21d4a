#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "diskio/drive_catalogue.h"
#include "diskio/scripted_drive_source.h"
#include "diskio/sector_buffer.h"

namespace bootlens::test {

// A 16-byte partition entry written into `sector` at slot 1..4.
struct EntrySpec {
  uint8_t boot_flag = 0;
  uint8_t type = 0;
  uint32_t start = 0;
  uint32_t size = 0;
  uint8_t head = 0;
  uint16_t sect_cyl = 0;
  uint8_t end_head = 0;
  uint16_t end_sect_cyl = 0;
};
void PutEntry(SectorBuffer& sector, int slot, const EntrySpec& entry);
void PutSignature(SectorBuffer& sector);
void PutText(SectorBuffer& sector, size_t offset, const std::string& text);

// An extended boot record: the logical partition in slot 1, the link to the next one in slot 2.
SectorBuffer EbrSector(const EntrySpec& logical, const EntrySpec& link);

// A disk image in memory, built sector by sector.
class DiskBytes {
 public:
  explicit DiskBytes(uint64_t sectors) : bytes_(sectors * kSectorBytes, 0) {}
  void PutSector(uint64_t lba, const SectorBuffer& sector);
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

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

// The sample disk image of scripts/make-sample-image, built with the tests. Tests copy it
// before anything that could change it.
inline std::string SampleImagePath() {
  return BOOTLENS_SAMPLE_IMAGE;
}

// The lines of a text, without their line ends.
std::vector<std::string> SplitLines(const std::string& text);

// Reads a whole file.
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);

}  // namespace bootlens::test
