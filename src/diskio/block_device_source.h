// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "diskio/drive_source.h"

namespace bootlens {

// A Linux block device node such as /dev/sda.
class BlockDeviceSource : public DriveSource {
 public:
  explicit BlockDeviceSource(std::string node) : node_(std::move(node)) {}

  std::string Location() const override { return node_; }
  DriveKind Kind() const override { return DriveKind::kBlockDevice; }
  RawReadResult ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) const override;
  // Each call makes a new session, which the caller owns.
  std::unique_ptr<ReadSession> OpenReadSession() const override;
  std::unique_ptr<ReadSession> OpenUncachedSession(uint32_t sector_size) const override;
  bool Vanished() const override;
  int CheckOpen() const override;
  // When the node cannot be opened, the size comes from sysfs in 512-byte units: 2048 there gives
  // 1048576 bytes.
  SizeResult QuerySize() const override;
  // The logical size also serves as the physical one when the kernel gives none.
  SectorSizeAnswer QuerySectorSizes() const override;

 private:
  std::string node_;
};

}  // namespace bootlens
