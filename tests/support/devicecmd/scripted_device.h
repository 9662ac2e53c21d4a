// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

#include "devicecmd/device_channel.h"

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
  kSmartReadData,
  kSmartReadThresholds,
  kSmartReadLog,
  kSmartReturnStatus,
  kNvmeIdentifyController,
  kNvmeHealthLog,
  kLogSense,
  kReadNativeMax,
  kReadNativeMaxExt,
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

  // The health report's reads. A command without an entry fails with ENOTTY, as on a device
  // that takes no such command. The identify answer serves IdentifyDeviceVia too.
  std::map<SmartRead, ScriptedPassThrough> smart_reads;  // all but kReadLog
  std::map<uint8_t, ScriptedPassThrough> smart_logs;     // kReadLog, by log address
  // A bridge that refuses an ATA PASS-THROUGH wrapper fails with this errno before the drive
  // sees the command (0: the wrapper passes).
  int pass_through_16_error = 0;
  int pass_through_12_error = 0;
  ScriptedPassThrough nvme_identify{ENOTTY, {}, {}};
  ScriptedPassThrough nvme_health_log{ENOTTY, {}, {}};
  std::map<uint8_t, ScriptedPassThrough> log_pages;  // LOG SENSE, by page code
  // READ NATIVE MAX ADDRESS (F8h) and its EXT form (27h): the address is in the registers.
  ScriptedPassThrough read_native_max{ENOTTY, {}, {}};
  ScriptedPassThrough read_native_max_ext{ENOTTY, {}, {}};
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
  PassThroughAnswer IdentifyDeviceVia(AtaPassThroughSize wrapper,
                                      std::span<uint8_t, kIdentifyDataBytes> data) override;
  PassThroughAnswer ReadSmart(const SmartReadRequest& request,
                              std::span<uint8_t, kAtaSectorBytes> data) override;
  PassThroughAnswer NvmeIdentifyController(std::span<uint8_t, kNvmeIdentifyBytes> data) override;
  PassThroughAnswer NvmeHealthLog(std::span<uint8_t, kNvmeHealthLogBytes> data) override;
  PassThroughAnswer LogSense(uint8_t page, std::span<uint8_t, kLogPageBytes> data) override;
  PassThroughAnswer ReadNativeMaxAddress(bool extended) override;

 private:
  int WrapperError(AtaPassThroughSize wrapper) const;

  ScriptedDevice device_;
  std::function<void(DeviceRequest)> record_;
};

}  // namespace bootlens
