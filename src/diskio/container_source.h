// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "diskio/container_allocation.h"
#include "diskio/container_format.h"
#include "diskio/drive_source.h"

namespace bootlens {

// A virtual machine or forensic disk container (qcow2, VMDK, VHD, VHDX, EnCase E01) read as
// the disk it holds: reads, size and data runs are the disk's, through the format's library
// opened read-only. Location() stays the path the user gave; its identity and device requests
// answer as for an image file. Like every source it keeps no handle between commands: each
// read, or read session, opens the container and closes it after.
class ContainerSource : public DriveSource {
 public:
  ContainerSource(std::string path, ContainerFormat format)
      : path_(std::move(path)), format_(format) {}

  std::string Location() const override { return path_; }
  DriveKind Kind() const override { return DriveKind::kImageFile; }
  RawReadResult ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) const override;
  std::unique_ptr<ReadSession> OpenReadSession() const override;
  DataRun NextData(uint64_t byte_offset, uint64_t end) const override;
  int CheckOpen() const override;
  SizeResult QuerySize() const override;
  std::string ContainerName() const override { return ContainerFormatName(format_); }
  std::string OpenFailureText() const override;

  ContainerFormat Format() const { return format_; }

 private:
  std::string path_;
  ContainerFormat format_;
  // The format's allocation table, read once, at the first read or NextData; nullptr when
  // there is none to read (all of the disk is data).
  std::shared_ptr<const ContainerAllocation> Allocation() const;

  mutable std::once_flag allocation_read_;
  mutable std::shared_ptr<const ContainerAllocation> allocation_;
};

}  // namespace bootlens
