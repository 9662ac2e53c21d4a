// SPDX-License-Identifier: Apache-2.0
// Feeds arbitrary drive answers through the health report: identify, S.M.A.R.T. data,
// thresholds, self-test and error logs, RETURN STATUS registers, NVMe Identify Controller and
// health log, SCSI log pages and sense data, each of any length, from a drive on any of the
// report's ways (the first byte picks the bus and which wrappers a USB bridge refuses); then
// formats the report as text and JSON.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "devicecmd/scsi_sense.h"
#include "diskio/scripted_drive_source.h"
#include "health/health_json.h"
#include "health/health_lines.h"
#include "health/read_drive_health.h"

using namespace bootlens;

namespace {

// Hands out the input in pieces whose lengths come from the input itself.
class Pieces {
 public:
  Pieces(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::vector<uint8_t> Take(size_t count) {
    count = std::min(count, size_ - at_);
    std::vector<uint8_t> piece(data_ + at_, data_ + at_ + count);
    at_ += count;
    return piece;
  }
  // Up to 4607 bytes: past the 512-byte sectors and the 4096-byte identify data alike.
  std::vector<uint8_t> TakeSized() {
    const size_t high = Byte() % 18;
    const size_t low = Byte();
    return Take(high << 8 | low);
  }
  int Errno() {
    static constexpr int kErrors[] = {0, 0, 0, 0, EOPNOTSUPP, EIO, EPERM, ENOTTY};
    return kErrors[Byte() % 8];
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

ScriptedPassThrough Canned(Pieces& in) {
  ScriptedPassThrough canned;
  canned.error_number = in.Errno();
  canned.registers = AtaRegisters{
      .status = in.Byte(), .error = in.Byte(), .lba_mid = in.Byte(), .lba_high = in.Byte()};
  canned.data = in.TakeSized();
  return canned;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Pieces in(data, size);
  static constexpr int32_t kBuses[] = {bus_type::kAta, bus_type::kUsb,  bus_type::kNvme,
                                       bus_type::kSas, bus_type::kRaid, bus_type::kVirtual};
  const uint8_t choice = in.Byte();
  ParseSense(in.Take(in.Byte() % 40));

  ScriptedDevice device;
  device.descriptor.descriptor.bus_type = kBuses[choice % 6];
  device.pass_through_16_error = (choice & 0x40) != 0 ? EOPNOTSUPP : 0;
  device.pass_through_12_error = (choice & 0x80) != 0 ? EOPNOTSUPP : 0;
  device.geometry.error_number = in.Errno();
  device.geometry.disk_size = uint64_t{in.Byte()} << 40;
  device.geometry.logical_sector_size = 512;
  device.identify = Canned(in);
  for (const SmartRead command :
       {SmartRead::kReturnStatus, SmartRead::kReadData, SmartRead::kReadThresholds}) {
    device.smart_reads[command] = Canned(in);
  }
  device.smart_logs[0x06] = Canned(in);
  device.smart_logs[0x01] = Canned(in);
  device.nvme_identify = Canned(in);
  device.nvme_health_log = Canned(in);
  device.log_pages[0x0D] = Canned(in);
  device.log_pages[0x2F] = Canned(in);

  auto drive = std::make_shared<ScriptedDriveSource>(std::vector<uint8_t>(512));
  drive->SetDevice(device);
  const HealthReport report = ReadDriveHealth(MakeDiskContext(drive));
  HealthReportLines(report);
  HealthJson(report).dump();
  return 0;
}
