// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "diskio/drive_source.h"

namespace bootlens {

// A disk image file standing in for a physical drive.
class ImageFileSource : public DriveSource {
 public:
  explicit ImageFileSource(std::string path) : path_(std::move(path)) {}

  std::string Location() const override { return path_; }
  DriveKind Kind() const override { return DriveKind::kImageFile; }
  RawReadResult ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) const override;
  std::unique_ptr<ReadSession> OpenReadSession() const override;
  DataRun NextData(uint64_t byte_offset, uint64_t end) const override;
  int CheckOpen() const override;
  SizeResult QuerySize() const override;

 private:
  std::string path_;
};

}  // namespace bootlens
