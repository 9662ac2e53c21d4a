// SPDX-License-Identifier: Apache-2.0
// Feeds arbitrary device answers through the S.M.A.R.T. retrieval: the sense data of an
// SG_IO exchange, and identify, INQUIRY and serial-page data of any length from a drive on
// either way of the report (the first byte picks the bus type).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "device/smart_report.h"
#include "devicecmd/sg_io_outcome.h"
#include "diskio/drive_catalogue.h"
#include "diskio/scripted_drive_source.h"
#include "text/memory_pane.h"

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
  // Up to 1023 bytes: enough to run past every buffer of the retrieval.
  std::vector<uint8_t> TakeSized() {
    const size_t high = Byte();
    const size_t low = Byte() & 3;
    return Take(high << 2 | low);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Pieces in(data, size);
  const int32_t bus_type = in.Byte() % 20;

  SgIoResult exchange;
  exchange.scsi_status = in.Byte();
  exchange.host_status = in.Byte();
  exchange.driver_status = in.Byte();
  exchange.sense_length = in.Byte();
  const auto sense = in.Take(kSenseBytes);
  std::copy(sense.begin(), sense.end(), exchange.sense.begin());
  AtaAnswerFromSgIo(exchange);
  ScsiAnswerFromSgIo(exchange);

  ScriptedDevice device;
  device.descriptor.descriptor.bus_type = bus_type;
  device.descriptor.descriptor.device_type = in.Byte();
  const auto serial = in.Take(in.Byte() % 48);
  device.descriptor.descriptor.serial.assign(serial.begin(), serial.end());
  device.identify.data = in.TakeSized();
  device.standard_inquiry.data = in.TakeSized();
  device.serial_inquiry.data = in.TakeSized();

  auto drive = std::make_shared<ScriptedDriveSource>(std::vector<uint8_t>(512));
  drive->SetDevice(device);
  ScopedActiveCatalogue catalogue(DriveCatalogue({drive}));
  MemoryPane pane;
  ShowSmartReport(pane, 0);
  return 0;
}
