// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "devicecmd/device_channel.h"
#include "oscommon/unique_fd.h"

namespace bootlens {

// Device requests on a disk image: it answers as a file-backed virtual disk of 512-byte
// sectors, with the texts of its identity; it has no device to take ATA or SCSI commands,
// or NVMe commands, so those fail as not supported.
class ImageFileChannel : public DeviceChannel {
 public:
  ImageFileChannel(std::string path, UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}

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
  // The file's size in bytes, or the errno of asking for it.
  struct FileSizeAnswer {
    int error_number = 0;
    uint64_t bytes = 0;
  };
  FileSizeAnswer FileSize() const;

  std::string path_;
  UniqueFd fd_;
};

}  // namespace bootlens
