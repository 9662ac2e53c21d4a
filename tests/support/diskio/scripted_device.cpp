/*
 * Plays a storage device from canned answers, so that code that talks to a device channel runs
 * without hardware. A request is first reported through the callback and then answered from the
 * stored device; pass-through commands go through one shared helper that fills the caller's
 * buffer.
 */
#include "diskio/scripted_device.h"

#include <algorithm>

namespace bootlens {
namespace {

PassThroughAnswer Answer(const ScriptedPassThrough& canned, std::span<uint8_t> destination) {
  PassThroughAnswer answer{.error_number = canned.error_number, .registers = canned.registers};
  // A failed command still reports its registers, but leaves the buffer untouched.
  if (canned.error_number != 0)
    return answer;
  // With 4 canned bytes and a 10-byte buffer, 4 are copied and the other 6 keep what the caller
  // had there.
  const size_t count = std::min(canned.data.size(), destination.size());
  std::copy_n(canned.data.begin(), count, destination.begin());
  answer.bytes_received = static_cast<uint32_t>(count);
  return answer;
}

}  // namespace

ScriptedDeviceChannel::ScriptedDeviceChannel(ScriptedDevice device,
                                             std::function<void(DeviceRequest)> record)
    : device_(std::move(device)), record_(std::move(record)) {}

ScriptedDeviceChannel::~ScriptedDeviceChannel() {
  // Whatever the callback captured must outlive the channel, because it is called here too.
  record_(DeviceRequest::kClose);
}

StorageDescriptorAnswer ScriptedDeviceChannel::QueryStorageDescriptor() {
  record_(DeviceRequest::kStorageDescriptor);
  return device_.descriptor;
}

GeometryAnswer ScriptedDeviceChannel::QueryGeometry() {
  record_(DeviceRequest::kGeometry);
  return device_.geometry;
}

PassThroughAnswer ScriptedDeviceChannel::EnableSmartOperations() {
  record_(DeviceRequest::kSmartEnable);
  return Answer(device_.smart_enable, {});
}

PassThroughAnswer ScriptedDeviceChannel::IdentifyDevice(
    std::span<uint8_t, kIdentifyDataBytes> data) {
  record_(DeviceRequest::kIdentify);
  return Answer(device_.identify, data);
}

PassThroughAnswer ScriptedDeviceChannel::Inquiry(InquiryPage page,
                                                 std::span<uint8_t, kInquiryDataBytes> data) {
  // A page other than the serial number gets the standard answer.
  const bool serial = page == InquiryPage::kUnitSerialNumber;
  record_(serial ? DeviceRequest::kSerialInquiry : DeviceRequest::kStandardInquiry);
  return Answer(serial ? device_.serial_inquiry : device_.standard_inquiry, data);
}

}  // namespace bootlens
