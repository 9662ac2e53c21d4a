#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "diskio/device_channel.h"

namespace bootlens {

// The device requests a scripted drive is asked for, in order; kClose when a channel goes.
enum class DeviceRequest {
  kOpen,
  kStorageDescriptor,
  kGeometry,
  kSmartEnable,
  kIdentify,
  kStandardInquiry,
  kSerialInquiry,
  kClose,
};

// One canned pass-through command: the errno it fails with (0: it succeeds), the ATA
// registers it reports and the bytes the device sends. Bytes beyond the caller's buffer are
// cut off, as a device that sends more than was asked for.
struct ScriptedPassThrough {
  int error_number = 0;
  AtaRegisters registers;
  std::vector<uint8_t> data;
};

// What the device behind a scripted drive answers to each request.
struct ScriptedDevice {
  StorageDescriptorAnswer descriptor;
  GeometryAnswer geometry;
  ScriptedPassThrough smart_enable;
  ScriptedPassThrough identify;
  ScriptedPassThrough standard_inquiry;
  ScriptedPassThrough serial_inquiry;
};

// A channel that answers from a ScriptedDevice and reports every request to `record`.
class ScriptedDeviceChannel : public DeviceChannel {
 public:
  ScriptedDeviceChannel(ScriptedDevice device, std::function<void(DeviceRequest)> record);
  ~ScriptedDeviceChannel() override;

  StorageDescriptorAnswer QueryStorageDescriptor() override;
  GeometryAnswer QueryGeometry() override;
  PassThroughAnswer EnableSmartOperations() override;
  PassThroughAnswer IdentifyDevice(std::span<uint8_t, kIdentifyDataBytes> data) override;
  PassThroughAnswer Inquiry(InquiryPage page, std::span<uint8_t, kInquiryDataBytes> data) override;

 private:
  ScriptedDevice device_;
  std::function<void(DeviceRequest)> record_;
};

}  // namespace bootlens
