// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "diskio/drive_source.h"
#include "diskio/rescue_map.h"

namespace bootlens {

// An image ddrescue wrote, read with its mapfile: a read that meets any byte the map does not
// call rescued fails with that block's not-rescued error (rescue_error.h) before the image is
// touched, so zeros or old data where ddrescue never copied are never taken for the disk's.
// Everything else is the image's own.
class RescueMappedSource : public DriveSource {
 public:
  RescueMappedSource(std::shared_ptr<const DriveSource> image, std::string map_path, RescueMap map);

  const std::string& MapPath() const { return map_path_; }
  const RescueMap& Map() const { return map_; }
  // The image the map is read with.
  const DriveSource& Image() const { return *image_; }

  std::string Location() const override { return image_->Location(); }
  DriveKind Kind() const override { return image_->Kind(); }
  RawReadResult ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) const override;
  std::unique_ptr<ReadSession> OpenReadSession() const override;
  std::unique_ptr<ReadSession> OpenUncachedSession(uint32_t sector_size) const override;
  bool Vanished() const override { return image_->Vanished(); }
  DataRun NextData(uint64_t byte_offset, uint64_t end) const override;
  int CheckOpen() const override { return image_->CheckOpen(); }
  SizeResult QuerySize() const override { return image_->QuerySize(); }
  SectorSizeAnswer QuerySectorSizes() const override { return image_->QuerySectorSizes(); }
  std::string ContainerName() const override { return image_->ContainerName(); }
  std::string OpenFailureText() const override { return image_->OpenFailureText(); }
  const RescueMappedSource* RescueMapped() const override { return this; }

  // The not-rescued error of [byte_offset, byte_offset + size), or 0 when all of it is
  // rescued: the worst status among the blocks it meets.
  int ErrorIn(uint64_t byte_offset, uint64_t size) const;

 private:
  std::shared_ptr<const DriveSource> image_;
  std::string map_path_;
  RescueMap map_;
  std::vector<RescueMapBlock> unrescued_;  // the map's blocks that are not '+', and its gaps
};

// Reads a mapfile for the image `image` and puts it in front of it. The error, when it cannot
// be used, names the file and, for a malformed map, the line: "disk.map line 7: ...", or a map
// that covers another size than the image's.
struct RescueMappedOpen {
  std::shared_ptr<const DriveSource> source;
  std::string error;
};
RescueMappedOpen OpenWithRescueMap(std::shared_ptr<const DriveSource> image,
                                   const std::string& map_path);

}  // namespace bootlens
