#include "diskio/scsi_commands.h"

namespace bootlens {
namespace {

constexpr uint8_t kAtaPassThrough16 = 0x85;
constexpr uint8_t kInquiry = 0x12;

// Byte 1: PROTOCOL in bits 4..1, EXTEND (48-bit registers) left clear.
constexpr uint8_t kProtocolNonData = 3 << 1;
constexpr uint8_t kProtocolPioDataIn = 4 << 1;
// Byte 2: T_DIR (from the device), BYT_BLOK (length in blocks), T_LENGTH 2 (length in the
// count field). CK_COND stays clear: registers come back with the sense data of a failure.
constexpr uint8_t kTransferInBlocksByCount = 0x08 | 0x04 | 0x02;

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

}  // namespace bootlens
