// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace bootlens {

// Storage bus types as the drive reports count them (the values of the Windows storage bus
// enumeration, which the report shows), plus NVMe.
namespace bus_type {
constexpr int32_t kUnknown = 0;
constexpr int32_t kScsi = 1;
constexpr int32_t kAtapi = 2;
constexpr int32_t kAta = 3;
constexpr int32_t kUsb = 7;
constexpr int32_t kRaid = 8;
constexpr int32_t kSas = 10;
constexpr int32_t kSd = 12;
constexpr int32_t kMmc = 13;
constexpr int32_t kVirtual = 14;
constexpr int32_t kFileBackedVirtual = 15;
constexpr int32_t kNvme = 17;
}  // namespace bus_type

// Media types of the drive geometry.
namespace media_type {
constexpr int32_t kRemovable = 11;
constexpr int32_t kFixed = 12;
}  // namespace media_type

// What kind of device the system says it is, without touching the medium. Texts are as the
// system keeps them (trailing blanks included); an empty text means the system has none.
struct StorageDescriptor {
  int32_t bus_type = bus_type::kUnknown;
  uint8_t device_type = 0;  // SCSI peripheral device type
  bool removable = false;
  std::string vendor;
  std::string product;
  std::string revision;
  std::string serial;
};

struct StorageDescriptorAnswer {
  int error_number = 0;
  StorageDescriptor descriptor;
};

struct GeometryAnswer {
  int error_number = 0;
  int32_t media_type = 0;
  uint64_t disk_size = 0;  // bytes
  uint32_t logical_sector_size = 0;
  uint32_t physical_sector_size = 0;
};

// The ATA registers after a command, as far as the transport returned them.
struct AtaRegisters {
  static constexpr uint8_t kStatusError = 0x01;        // ERR
  static constexpr uint8_t kStatusDeviceFault = 0x20;  // DF

  uint8_t status = 0;
  uint8_t error = 0;
  uint8_t device = 0;
  uint8_t count = 0;
  // LBA bits 7..0, 15..8 and 23..16: S.M.A.R.T. RETURN STATUS answers in the last two.
  uint8_t lba_low = 0;
  uint8_t lba_mid = 0;
  uint8_t lba_high = 0;
  // After a 48-bit command: LBA bits 31..24, 39..32 and 47..40 (the "previous" contents).
  bool extended = false;
  uint8_t lba_low_previous = 0;
  uint8_t lba_mid_previous = 0;
  uint8_t lba_high_previous = 0;
  // Fixed-format sense has no room for the previous contents, only a flag that they are not
  // all zero: then the 48-bit LBA is not known.
  bool upper_lba_unknown = false;

  // Whether the drive refused or failed the command.
  bool ReportsError() const { return (status & (kStatusError | kStatusDeviceFault)) != 0; }

  // The LBA the registers hold: 48 bits after an extended command, else 28 (the device
  // register's bits 3..0 on top); nullopt when the upper bytes did not come back.
  std::optional<uint64_t> Lba(bool extended_command) const;
};

// Outcome of one pass-through command: errno 0 when the command completed without error,
// the bytes the device delivered into the caller's buffer, and for ATA commands the registers.
// ENOTTY says the drive takes no such commands at all (an image, a loop or NVMe device);
// EOPNOTSUPP that the device rejected this one as an illegal request (say, a page it does not
// have).
struct PassThroughAnswer {
  int error_number = 0;
  uint32_t bytes_received = 0;
  AtaRegisters registers;
};

constexpr size_t kIdentifyDataBytes = 512;
constexpr size_t kInquiryDataBytes = 192;

enum class InquiryPage { kStandard, kUnitSerialNumber };

// Every ATA read the health report sends moves at most one 512-byte sector.
constexpr size_t kAtaSectorBytes = 512;

// The S.M.A.R.T. commands the health report sends (B0h with these features). None of them
// changes the drive: no enable, no self-test, no attribute autosave.
enum class SmartRead {
  kReadData,        // D0h: the attribute values and capabilities
  kReadThresholds,  // D1h: the attribute thresholds
  kReadLog,         // D5h: one sector of a log (self-test log 06h, summary error log 01h)
  kReturnStatus,    // DAh: non-data, the verdict comes back in LBA mid/high
};

// The SCSI wrapper that carries ATA commands: libata takes (16); some USB bridges only (12).
enum class AtaPassThroughSize { k16, k12 };

struct SmartReadRequest {
  SmartRead command = SmartRead::kReadData;
  uint8_t log_address = 0;  // for kReadLog
  AtaPassThroughSize wrapper = AtaPassThroughSize::k16;
};

constexpr size_t kNvmeIdentifyBytes = 4096;
constexpr size_t kNvmeHealthLogBytes = 512;
// SCSI LOG SENSE answers are cut at this length; the pages read are far shorter.
constexpr size_t kLogPageBytes = 1024;

// An open handle on one drive for device requests, closed when the object goes. It offers
// exactly the commands the S.M.A.R.T. and health reports and the capacity check need: the only one
// that changes the drive's state is EnableSmartOperations (the S.M.A.R.T. report's, never the
// health report's); everything else only reads. Data buffers have fixed sizes, so a device that
// answers with more than was asked cannot write past them.
class DeviceChannel {
 public:
  virtual ~DeviceChannel() = default;

  virtual StorageDescriptorAnswer QueryStorageDescriptor() = 0;
  virtual GeometryAnswer QueryGeometry() = 0;

  // ATA S.M.A.R.T. ENABLE OPERATIONS (B0h, feature D8h), a non-data command.
  virtual PassThroughAnswer EnableSmartOperations() = 0;
  // ATA IDENTIFY DEVICE (ECh): 512 bytes from the device.
  virtual PassThroughAnswer IdentifyDevice(std::span<uint8_t, kIdentifyDataBytes> data) = 0;
  // SCSI INQUIRY, the standard data or the unit serial number page (80h): up to 192 bytes.
  virtual PassThroughAnswer Inquiry(InquiryPage page,
                                    std::span<uint8_t, kInquiryDataBytes> data) = 0;

  // IDENTIFY DEVICE through the chosen wrapper, for ATA drives behind USB bridges.
  virtual PassThroughAnswer IdentifyDeviceVia(AtaPassThroughSize wrapper,
                                              std::span<uint8_t, kIdentifyDataBytes> data) = 0;
  // A S.M.A.R.T. read; `data` stays untouched for kReturnStatus, whose answer is in the
  // registers (lba_mid, lba_high).
  virtual PassThroughAnswer ReadSmart(const SmartReadRequest& request,
                                      std::span<uint8_t, kAtaSectorBytes> data) = 0;
  // NVMe admin commands: Identify Controller (CNS 01h) and the SMART / Health Information
  // log page (02h) of the whole controller.
  virtual PassThroughAnswer NvmeIdentifyController(std::span<uint8_t, kNvmeIdentifyBytes> data) = 0;
  virtual PassThroughAnswer NvmeHealthLog(std::span<uint8_t, kNvmeHealthLogBytes> data) = 0;
  // SCSI LOG SENSE of one page, cumulative values.
  virtual PassThroughAnswer LogSense(uint8_t page, std::span<uint8_t, kLogPageBytes> data) = 0;
  // ATA READ NATIVE MAX ADDRESS (F8h), or READ NATIVE MAX ADDRESS EXT (27h) for drives with
  // 48-bit addresses: a non-data command that changes nothing; the drive's largest LBA,
  // a host protected area included, comes back in the registers.
  virtual PassThroughAnswer ReadNativeMaxAddress(bool extended) = 0;
};

// A channel, or the errno of the open that failed.
struct OpenedChannel {
  int open_error = 0;
  std::unique_ptr<DeviceChannel> channel;
};

}  // namespace bootlens
