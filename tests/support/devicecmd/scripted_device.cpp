// SPDX-License-Identifier: Apache-2.0
#include "devicecmd/scripted_device.h"

#include <algorithm>
#include <cerrno>

namespace bootlens {
namespace {

// Plays a storage device for tests. Each request method of the channel first reports the request
// through record_, then answers from the ScriptedDevice it holds, so a refused or failed request
// is recorded too. Single answers go through Answer, which returns the registers even on an error
// but copies data only on success; answers kept by key go through AnswerFrom. Destroying the
// channel records the close.
PassThroughAnswer Answer(const ScriptedPassThrough& canned, std::span<uint8_t> destination) {
  PassThroughAnswer answer{.error_number = canned.error_number, .registers = canned.registers};
  if (canned.error_number != 0)
    return answer;
  // The shorter side decides: 600 canned bytes fill a 512-byte buffer and the rest is dropped,
  // while 36 bytes leave the remainder of the buffer as the caller had it.
  const size_t count = std::min(canned.data.size(), destination.size());
  std::copy_n(canned.data.begin(), count, destination.begin());
  answer.bytes_received = static_cast<uint32_t>(count);
  return answer;
}

// An answer with only an error number, for requests that fail before any canned answer is used.
PassThroughAnswer Failed(int error_number) {
  PassThroughAnswer answer;
  answer.error_number = error_number;
  return answer;
}

template <typename Key>
PassThroughAnswer AnswerFrom(const std::map<Key, ScriptedPassThrough>& answers, Key key,
                             std::span<uint8_t> destination) {
  // A key without an entry gives ENOTTY, so a test lists only the commands its device supports.
  const auto found = answers.find(key);
  return found == answers.end() ? Failed(ENOTTY) : Answer(found->second, destination);
}

DeviceRequest SmartRequest(SmartRead command) {
  switch (command) {
    case SmartRead::kReadData:
      return DeviceRequest::kSmartReadData;
    case SmartRead::kReadThresholds:
      return DeviceRequest::kSmartReadThresholds;
    case SmartRead::kReadLog:
      return DeviceRequest::kSmartReadLog;
    case SmartRead::kReturnStatus:
      return DeviceRequest::kSmartReturnStatus;
  }
  // Reached only by a value outside the four cases; it keeps the function from ending without a
  // result.
  return DeviceRequest::kSmartReadData;
}

}  // namespace

// The record function is also called from the destructor, so it must be callable, and whatever it
// refers to must outlive the channel.
ScriptedDeviceChannel::ScriptedDeviceChannel(ScriptedDevice device,
                                             std::function<void(DeviceRequest)> record)
    : device_(std::move(device)), record_(std::move(record)) {}

ScriptedDeviceChannel::~ScriptedDeviceChannel() {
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
  // An empty destination means that no bytes are copied and bytes_received is 0, even if the
  // script holds data.
  return Answer(device_.smart_enable, {});
}

PassThroughAnswer ScriptedDeviceChannel::IdentifyDevice(
    std::span<uint8_t, kIdentifyDataBytes> data) {
  record_(DeviceRequest::kIdentify);
  return Answer(device_.identify, data);
}

PassThroughAnswer ScriptedDeviceChannel::Inquiry(InquiryPage page,
                                                 std::span<uint8_t, kInquiryDataBytes> data) {
  const bool serial = page == InquiryPage::kUnitSerialNumber;
  record_(serial ? DeviceRequest::kSerialInquiry : DeviceRequest::kStandardInquiry);
  return Answer(serial ? device_.serial_inquiry : device_.standard_inquiry, data);
}

// Gives the errno with which this wrapper size is refused, or 0 when it passes. Any size other
// than k16 takes the 12-byte setting.
int ScriptedDeviceChannel::WrapperError(AtaPassThroughSize wrapper) const {
  return wrapper == AtaPassThroughSize::k16 ? device_.pass_through_16_error
                                            : device_.pass_through_12_error;
}

PassThroughAnswer ScriptedDeviceChannel::IdentifyDeviceVia(
    AtaPassThroughSize wrapper, std::span<uint8_t, kIdentifyDataBytes> data) {
  record_(DeviceRequest::kIdentify);
  // A refusing bridge comes before the drive, so the canned identify answer, its registers
  // included, is not used.
  if (const int error = WrapperError(wrapper); error != 0)
    return Failed(error);
  return Answer(device_.identify, data);
}

PassThroughAnswer ScriptedDeviceChannel::ReadSmart(const SmartReadRequest& request,
                                                   std::span<uint8_t, kAtaSectorBytes> data) {
  record_(SmartRequest(request.command));
  if (const int error = WrapperError(request.wrapper); error != 0)
    return Failed(error);
  // Logs are looked up by address, as one command reads many of them; the other reads have one
  // answer for each command.
  if (request.command == SmartRead::kReadLog)
    return AnswerFrom(device_.smart_logs, request.log_address, data);
  // Return status transfers no data. The empty span leaves the caller's buffer untouched, and the
  // outcome is in the registers.
  const bool non_data = request.command == SmartRead::kReturnStatus;
  return AnswerFrom(device_.smart_reads, request.command,
                    non_data ? std::span<uint8_t>() : std::span<uint8_t>(data));
}

PassThroughAnswer ScriptedDeviceChannel::NvmeIdentifyController(
    std::span<uint8_t, kNvmeIdentifyBytes> data) {
  record_(DeviceRequest::kNvmeIdentifyController);
  return Answer(device_.nvme_identify, data);
}

PassThroughAnswer ScriptedDeviceChannel::NvmeHealthLog(
    std::span<uint8_t, kNvmeHealthLogBytes> data) {
  record_(DeviceRequest::kNvmeHealthLog);
  return Answer(device_.nvme_health_log, data);
}

PassThroughAnswer ScriptedDeviceChannel::LogSense(uint8_t page,
                                                  std::span<uint8_t, kLogPageBytes> data) {
  record_(DeviceRequest::kLogSense);
  // A page that is not in the script fails with ENOTTY.
  return AnswerFrom(device_.log_pages, page, data);
}

PassThroughAnswer ScriptedDeviceChannel::ReadNativeMaxAddress(bool extended) {
  record_(extended ? DeviceRequest::kReadNativeMaxExt : DeviceRequest::kReadNativeMax);
  // This command has no choice of wrapper and follows the 16-byte setting, so a script that
  // refuses that size fails both forms.
  if (const int error = WrapperError(AtaPassThroughSize::k16); error != 0)
    return Failed(error);
  // The address comes back in the registers, so there is no buffer to fill.
  return Answer(extended ? device_.read_native_max_ext : device_.read_native_max, {});
}

}  // namespace bootlens
