// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "diskio/drive_source.h"
#include "oscommon/unique_fd.h"

namespace bootlens {

// A drive read through a read-only descriptor that another process opened for us: udisks2
// hands one over for a block device its user may not open. Unlike the other sources it keeps
// that descriptor for its lifetime, since it cannot open the node again; it never writes.
class DescriptorDriveSource : public DriveSource {
 public:
  // `location` names the node the descriptor stands for; `fd` must be open read-only.
  DescriptorDriveSource(std::string location, UniqueFd fd);

  std::string Location() const override { return location_; }
  DriveKind Kind() const override;
  RawReadResult ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) const override;
  int CheckOpen() const override;
  SizeResult QuerySize() const override;
  SectorSizeAnswer QuerySectorSizes() const override;

  // The descriptor kept open, -1 when none was handed over; it stays this source's.
  int Descriptor() const { return fd_.get(); }
  bool IsBlockDevice() const { return block_device_; }

 private:
  std::string location_;
  UniqueFd fd_;
  bool block_device_ = false;
};

}  // namespace bootlens
