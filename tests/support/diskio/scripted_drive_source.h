// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devicecmd/device_access.h"
#include "devicecmd/scripted_device.h"
#include "diskio/drive_source.h"

namespace bootlens {

// A drive for tests: its bytes live in memory, and opens or reads at chosen offsets fail with
// chosen errnos. It is its own device, which answers requests from a ScriptedDevice. It records the
// reads and the device requests it is asked for.
class ScriptedDriveSource : public DriveSource, public DeviceAccess {
 public:
  explicit ScriptedDriveSource(std::vector<uint8_t> bytes, std::string location = "scripted")
      : bytes_(std::move(bytes)), location_(std::move(location)) {}

  void FailOpen(int error_number) { open_error_ = error_number; }
  void SetIdentity(IdentityAnswer identity) { identity_ = std::move(identity); }
  void FailReadAt(uint64_t byte_offset, int error_number) {
    read_errors_[byte_offset] = error_number;
  }
  // A bad spot of the medium at that byte: as on a real block device, a cached read fails when
  // any byte of the 4 KiB pages it touches is bad, an uncached one only when it reads the byte.
  void FailMedium(uint64_t byte_offset, int error_number) {
    medium_errors_[byte_offset] = error_number;
  }
  // After `reads` more reads the drive is unplugged: every read fails with `error_number` and
  // Vanished() says so.
  void VanishAfter(size_t reads, int error_number) {
    vanish_after_ = reads;
    vanish_error_ = error_number;
  }
  // Without a device of its own the drive answers as a plain disk of its bytes, with its
  // identity texts, that takes no pass-through command.
  void SetDevice(ScriptedDevice device) { device_ = std::move(device); }

  std::string Location() const override { return location_; }
  DriveKind Kind() const override { return DriveKind::kScripted; }
  RawReadResult ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) const override;
  std::unique_ptr<ReadSession> OpenUncachedSession(uint32_t sector_size) const override;
  bool Vanished() const override;
  int CheckOpen() const override { return open_error_; }
  SizeResult QuerySize() const override;
  IdentityAnswer QueryIdentity() const override;
  OpenedChannel OpenChannel() const override;

  std::vector<uint64_t> ReadOffsets() const;
  size_t ReadCount() const { return ReadOffsets().size(); }
  // The offsets read through uncached sessions, in order.
  std::vector<uint64_t> UncachedReadOffsets() const;
  std::vector<DeviceRequest> DeviceRequests() const;

 private:
  std::vector<uint8_t> bytes_;
  std::string location_;
  int open_error_ = 0;
  IdentityAnswer identity_{0, 0, "Scripted", "Test drive", "1.0", "SCRIPTED-0001"};
  std::map<uint64_t, int> read_errors_;
  std::map<uint64_t, int> medium_errors_;
  std::optional<size_t> vanish_after_;
  int vanish_error_ = 0;
  mutable std::vector<uint64_t> uncached_offsets_;
  std::optional<ScriptedDevice> device_;
  mutable std::mutex mutex_;
  mutable std::vector<uint64_t> read_offsets_;
  mutable std::vector<DeviceRequest> device_requests_;

  ScriptedDevice PlainDevice() const;
  RawReadResult Read(uint64_t byte_offset, std::span<uint8_t> destination, bool cached) const;
  void Record(DeviceRequest request) const;
};

}  // namespace bootlens
