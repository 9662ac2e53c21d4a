// SPDX-License-Identifier: Apache-2.0
#include "diskio/scripted_drive_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

namespace bootlens {

namespace {

// Cached reads are widened to whole multiples of this before bad spots are looked up.
constexpr uint64_t kCachePage = 4096;

class UncachedScriptedSession : public ReadSession {
 public:
  explicit UncachedScriptedSession(std::function<RawReadResult(uint64_t, std::span<uint8_t>)> read)
      : read_(std::move(read)) {}
  RawReadResult ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) override {
    return read_(byte_offset, destination);
  }

 private:
  std::function<RawReadResult(uint64_t, std::span<uint8_t>)> read_;
};

}  // namespace

RawReadResult ScriptedDriveSource::ReadAt(uint64_t byte_offset,
                                          std::span<uint8_t> destination) const {
  return Read(byte_offset, destination, true);
}

std::unique_ptr<ReadSession> ScriptedDriveSource::OpenUncachedSession(uint32_t) const {
  // The session keeps a pointer to this source, so the source must outlive it. The sector size is
  // ignored: unaligned uncached reads are accepted.
  return std::make_unique<UncachedScriptedSession>(
      [this](uint64_t offset, std::span<uint8_t> destination) {
        return Read(offset, destination, false);
      });
}

bool ScriptedDriveSource::Vanished() const {
  std::lock_guard lock(mutex_);
  // Cached and uncached reads count together. With a limit of 2 on a fresh drive, the third read
  // makes 3 > 2 and the drive is gone.
  return vanish_after_ && read_offsets_.size() + uncached_offsets_.size() > *vanish_after_;
}

std::vector<uint64_t> ScriptedDriveSource::UncachedReadOffsets() const {
  std::lock_guard lock(mutex_);
  return uncached_offsets_;
}

RawReadResult ScriptedDriveSource::Read(uint64_t byte_offset, std::span<uint8_t> destination,
                                        bool cached) const {
  RawReadResult result;
  // A failed open comes before the recording, so such a read leaves no offset and does not count
  // towards vanishing.
  if (open_error_ != 0) {
    result.error_number = open_error_;
    result.open_failed = true;
    return result;
  }
  {
    // The offset is stored before the limit is compared, so the read that finds the drive gone is
    // recorded as well. Calling Vanished() here would deadlock, since it takes the same
    // non-recursive mutex.
    std::lock_guard lock(mutex_);
    (cached ? read_offsets_ : uncached_offsets_).push_back(byte_offset);
    if (vanish_after_ && read_offsets_.size() + uncached_offsets_.size() > *vanish_after_) {
      result.error_number = vanish_error_;
      return result;
    }
  }
  // This matches the start of the read exactly; a read that merely covers the offset is not
  // affected.
  if (auto it = read_errors_.find(byte_offset); it != read_errors_.end()) {
    result.error_number = it->second;
    return result;
  }
  const uint64_t end = byte_offset + destination.size();
  // A read of 512 bytes at 4608 ends at 5120. Cached, it is checked over 4096 to 8192; uncached,
  // over 4608 to 5120. A bad byte at 6000 therefore fails the cached read and spares the uncached
  // one.
  const uint64_t from = cached ? byte_offset / kCachePage * kCachePage : byte_offset;
  const uint64_t to = cached ? (end + kCachePage - 1) / kCachePage * kCachePage : end;
  // The map is ordered, so the first bad byte at or after the start decides: if it lies at or past
  // the end, no other can be inside. With several in range, the lowest one supplies the errno.
  if (auto it = medium_errors_.lower_bound(from); it != medium_errors_.end() && it->first < to) {
    result.error_number = it->second;
    return result;
  }
  // The comparison keeps the unsigned subtraction from wrapping when the read starts past the end.
  const uint64_t available = byte_offset < bytes_.size() ? bytes_.size() - byte_offset : 0;
  const size_t count = static_cast<size_t>(std::min<uint64_t>(available, destination.size()));
  if (count > 0)
    std::memcpy(destination.data(), bytes_.data() + byte_offset, count);
  result.bytes_read = static_cast<uint32_t>(count);
  // A read across the end delivers what there is along with the error: 512 bytes asked at 512 of a
  // 1000-byte drive give 488 bytes and ENODATA.
  if (count < destination.size()) {
    result.error_number = ENODATA;
    result.source_ended = true;
  }
  return result;
}

SizeResult ScriptedDriveSource::QuerySize() const {
  SizeResult result;
  result.error_number = open_error_;
  if (open_error_ == 0)
    result.bytes = bytes_.size();
  return result;
}

IdentityAnswer ScriptedDriveSource::QueryIdentity() const {
  if (open_error_ != 0)
    return IdentityAnswer{open_error_, 0, "", "", "", ""};
  return identity_;
}

ScriptedDevice ScriptedDriveSource::PlainDevice() const {
  ScriptedDevice device;
  device.descriptor.descriptor = StorageDescriptor{.vendor = identity_.vendor,
                                                   .product = identity_.product,
                                                   .revision = identity_.revision,
                                                   .serial = identity_.serial};
  device.geometry = GeometryAnswer{.media_type = media_type::kFixed,
                                   .disk_size = bytes_.size(),
                                   .logical_sector_size = 512,
                                   .physical_sector_size = 512};
  // ENOTTY is what Linux returns for an ioctl the device does not support.
  for (ScriptedPassThrough* command :
       {&device.smart_enable, &device.identify, &device.standard_inquiry, &device.serial_inquiry}) {
    command->error_number = ENOTTY;
  }
  return device;
}

OpenedChannel ScriptedDriveSource::OpenChannel() const {
  if (open_error_ != 0)
    return OpenedChannel{open_error_, nullptr};
  // A failed open has already returned, so kOpen stands for a channel that was handed out, and its
  // kClose follows when it is destroyed.
  Record(DeviceRequest::kOpen);
  // The channel gets its own copy of the device, so a later SetDevice does not change an open
  // channel. Its callback points back to this source, which must outlive it.
  return OpenedChannel{0, std::make_unique<ScriptedDeviceChannel>(
                              device_ ? *device_ : PlainDevice(),
                              [this](DeviceRequest request) { Record(request); })};
}

void ScriptedDriveSource::Record(DeviceRequest request) const {
  std::lock_guard lock(mutex_);
  device_requests_.push_back(request);
}

std::vector<DeviceRequest> ScriptedDriveSource::DeviceRequests() const {
  std::lock_guard lock(mutex_);
  return device_requests_;
}

std::vector<uint64_t> ScriptedDriveSource::ReadOffsets() const {
  std::lock_guard lock(mutex_);
  return read_offsets_;
}

}  // namespace bootlens
