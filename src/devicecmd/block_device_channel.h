// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "devicecmd/device_channel.h"
#include "oscommon/unique_fd.h"

namespace bootlens {

// Device requests on a Linux block device: the descriptor from the kernel's sysfs records,
// the geometry from the block-device ioctls, and the ATA and SCSI commands through SG_IO
// (ATA commands wrapped in ATA PASS-THROUGH (16) or (12) of the SCSI/ATA translation), and
// NVMe admin commands through the kernel's admin-command ioctl.
class BlockDeviceChannel : public DeviceChannel {
 public:
  BlockDeviceChannel(std::string node, UniqueFd fd) : node_(std::move(node)), fd_(std::move(fd)) {}

  StorageDescriptorAnswer QueryStorageDescriptor() override;
  GeometryAnswer QueryGeometry() override;
  PassThroughAnswer EnableSmartOperations() override;
  PassThroughAnswer IdentifyDevice(std::span<uint8_t, kIdentifyDataBytes> data) override;
  PassThroughAnswer Inquiry(InquiryPage page, std::span<uint8_t, kInquiryDataBytes> data) override;
  PassThroughAnswer IdentifyDeviceVia(AtaPassThroughSize wrapper,
                                      std::span<uint8_t, kIdentifyDataBytes> data) override;
  PassThroughAnswer ReadSmart(const SmartReadRequest& request,
                              std::span<uint8_t, kAtaSectorBytes> data) override;
  PassThroughAnswer NvmeIdentifyController(std::span<uint8_t, kNvmeIdentifyBytes> data) override;
  PassThroughAnswer NvmeHealthLog(std::span<uint8_t, kNvmeHealthLogBytes> data) override;
  PassThroughAnswer LogSense(uint8_t page, std::span<uint8_t, kLogPageBytes> data) override;
  PassThroughAnswer ReadNativeMaxAddress(bool extended) override;

 private:
  std::string node_;
  UniqueFd fd_;
};

}  // namespace bootlens
