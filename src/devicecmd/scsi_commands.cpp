// SPDX-License-Identifier: Apache-2.0
#include "devicecmd/scsi_commands.h"

namespace bootlens {
namespace {

constexpr uint8_t kAtaPassThrough16 = 0x85;
constexpr uint8_t kAtaPassThrough12 = 0xA1;
constexpr uint8_t kInquiry = 0x12;
constexpr uint8_t kLogSense = 0x4D;

// Byte 1: PROTOCOL in bits 4..1; EXTEND (48-bit registers, bit 0) only for the EXT commands.
constexpr uint8_t kProtocolNonData = 3 << 1;
constexpr uint8_t kProtocolPioDataIn = 4 << 1;
// Byte 2: T_DIR (from the device), BYT_BLOK (length in blocks), T_LENGTH 2 (length in the
// count field). CK_COND stays clear: registers come back with the sense data of a failure.
constexpr uint8_t kTransferInBlocksByCount = 0x08 | 0x04 | 0x02;
// CK_COND: registers come back with sense data even when the command succeeds.
constexpr uint8_t kCheckCondition = 0x20;

// Task-file values; the device byte keeps the obsolete bits 7 and 5 and leaves the device
// bit to the kernel, which knows where the drive sits.
struct TaskFile {
  uint8_t features;
  uint8_t count;
  uint8_t lba_low;
  uint8_t lba_mid;
  uint8_t lba_high;
  uint8_t command;
};
constexpr uint8_t kDeviceRegister = 0xA0;

constexpr TaskFile kSmartEnableOperations{0xD8, 1, 1, 0x4F, 0xC2, 0xB0};
constexpr TaskFile kIdentifyDevice{0x00, 1, 1, 0x00, 0x00, 0xEC};

// S.M.A.R.T. commands carry the signature 4Fh/C2h in LBA mid/high.
constexpr uint8_t kSmartCommand = 0xB0;
constexpr uint8_t kSmartLbaMid = 0x4F;
constexpr uint8_t kSmartLbaHigh = 0xC2;

uint8_t SmartFeature(SmartRead command) {
  switch (command) {
    case SmartRead::kReadData:
      return 0xD0;
    case SmartRead::kReadThresholds:
      return 0xD1;
    case SmartRead::kReadLog:
      return 0xD5;
    case SmartRead::kReturnStatus:
      return 0xDA;
  }
  return 0xD0;
}

AtaCdb BuildAtaCdb(AtaPassThroughSize wrapper, const TaskFile& task, bool data_in) {
  const uint8_t protocol = data_in ? kProtocolPioDataIn : kProtocolNonData;
  const uint8_t flags = data_in ? kTransferInBlocksByCount : kCheckCondition;
  AtaCdb cdb;
  auto& b = cdb.bytes;
  if (wrapper == AtaPassThroughSize::k12) {
    cdb.length = 12;
    b[0] = kAtaPassThrough12;
    b[1] = protocol;
    b[2] = flags;
    b[3] = task.features;
    b[4] = task.count;
    b[5] = task.lba_low;
    b[6] = task.lba_mid;
    b[7] = task.lba_high;
    b[8] = kDeviceRegister;
    b[9] = task.command;
    return cdb;
  }
  cdb.length = 16;
  b[0] = kAtaPassThrough16;
  b[1] = protocol;
  b[2] = flags;
  b[4] = task.features;
  b[6] = task.count;
  b[8] = task.lba_low;
  b[10] = task.lba_mid;
  b[12] = task.lba_high;
  b[13] = kDeviceRegister;
  b[14] = task.command;
  return cdb;
}

}  // namespace

Cdb16 AtaPassThrough16Cdb(AtaCommand command) {
  const bool identify = command == AtaCommand::kIdentifyDevice;
  const TaskFile& task = identify ? kIdentifyDevice : kSmartEnableOperations;
  Cdb16 cdb{};
  cdb[0] = kAtaPassThrough16;
  cdb[1] = identify ? kProtocolPioDataIn : kProtocolNonData;
  cdb[2] = identify ? kTransferInBlocksByCount : 0;
  cdb[4] = task.features;
  cdb[6] = task.count;
  cdb[8] = task.lba_low;
  cdb[10] = task.lba_mid;
  cdb[12] = task.lba_high;
  cdb[13] = kDeviceRegister;
  cdb[14] = task.command;
  return cdb;
}

AtaCdb IdentifyDeviceCdb(AtaPassThroughSize wrapper) {
  return BuildAtaCdb(wrapper, kIdentifyDevice, true);
}

AtaCdb SmartReadCdb(const SmartReadRequest& request) {
  const bool data_in = request.command != SmartRead::kReturnStatus;
  const uint8_t log = request.command == SmartRead::kReadLog ? request.log_address : 0;
  const TaskFile task{SmartFeature(request.command),
                      static_cast<uint8_t>(data_in ? 1 : 0),
                      log,
                      kSmartLbaMid,
                      kSmartLbaHigh,
                      kSmartCommand};
  return BuildAtaCdb(request.wrapper, task, data_in);
}

AtaCdb ReadNativeMaxAddressCdb(bool extended) {
  constexpr uint8_t kExtend = 0x01;
  constexpr uint8_t kReadNativeMax = 0xF8;
  constexpr uint8_t kReadNativeMaxExt = 0x27;
  // The address is an LBA: the device register's LBA bit (6) is set.
  constexpr uint8_t kLbaDevice = kDeviceRegister | 0x40;
  AtaCdb cdb;
  cdb.length = 16;
  auto& b = cdb.bytes;
  b[0] = kAtaPassThrough16;
  b[1] = static_cast<uint8_t>(kProtocolNonData | (extended ? kExtend : 0));
  b[2] = kCheckCondition;
  b[13] = kLbaDevice;
  b[14] = extended ? kReadNativeMaxExt : kReadNativeMax;
  return cdb;
}

Cdb6 InquiryCdb(InquiryPage page) {
  constexpr uint8_t kEnableVitalProductData = 0x01;
  constexpr uint8_t kUnitSerialNumberPage = 0x80;
  const bool serial = page == InquiryPage::kUnitSerialNumber;
  return Cdb6{kInquiry,
              serial ? kEnableVitalProductData : uint8_t{0},
              serial ? kUnitSerialNumberPage : uint8_t{0},
              0,
              static_cast<uint8_t>(kInquiryDataBytes),
              0};
}

Cdb10 LogSenseCdb(uint8_t page) {
  constexpr uint8_t kCumulativeValues = 0x01 << 6;
  Cdb10 cdb{};
  cdb[0] = kLogSense;
  cdb[2] = static_cast<uint8_t>(kCumulativeValues | (page & 0x3F));
  cdb[7] = static_cast<uint8_t>(kLogPageBytes >> 8);
  cdb[8] = static_cast<uint8_t>(kLogPageBytes & 0xFF);
  return cdb;
}

}  // namespace bootlens
