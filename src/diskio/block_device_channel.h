#pragma once

#include <string>

#include "diskio/device_channel.h"
#include "diskio/unique_fd.h"

namespace bootlens {

// Device requests on a Linux block device: the descriptor from the kernel's sysfs records,
// the geometry from the block-device ioctls, and the ATA and SCSI commands through SG_IO
// (ATA commands wrapped in ATA PASS-THROUGH (16) of the SCSI/ATA translation).
class BlockDeviceChannel : public DeviceChannel {
 public:
  BlockDeviceChannel(std::string node, UniqueFd fd) : node_(std::move(node)), fd_(std::move(fd)) {}

  StorageDescriptorAnswer QueryStorageDescriptor() override;
  GeometryAnswer QueryGeometry() override;
  PassThroughAnswer EnableSmartOperations() override;
  PassThroughAnswer IdentifyDevice(std::span<uint8_t, kIdentifyDataBytes> data) override;
  PassThroughAnswer Inquiry(InquiryPage page, std::span<uint8_t, kInquiryDataBytes> data) override;

 private:
  std::string node_;
  UniqueFd fd_;
};

}  // namespace bootlens
