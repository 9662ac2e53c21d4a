// SPDX-License-Identifier: Apache-2.0
#include "device/get_drive_result.h"

#include <array>
#include <cerrno>
#include <optional>
#include <span>

#include "device/drive_name_tables.h"
#include "device/identify_decode.h"
#include "device/identify_strings.h"
#include "devicecmd/device_channel.h"
#include "diskio/drive_catalogue.h"
#include "diskio/system_error.h"
#include "drives/drive_device.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// The driver error byte of a failed ATA request, derived from the registers the drive
// returned: 1 ("Error from IDE controller") when its status reports an error or a device
// fault, 0 ("No error") when the request failed before the drive answered; the system error
// text then says why.
constexpr uint8_t kDriverNoError = 0;
constexpr uint8_t kDriverControllerError = 1;

bool ReadStorageDescriptor(DeviceChannel& channel, TDriveResult& result) {
  const StorageDescriptorAnswer answer = channel.QueryStorageDescriptor();
  if (answer.error_number != 0) {
    result.ErrorText = "IOCTL_STORAGE_QUERY_PROPERTY failed: " + ErrnoText(answer.error_number);
    return false;
  }
  const StorageDescriptor& descriptor = answer.descriptor;
  result.BusType = descriptor.bus_type;
  result.DeviceType = descriptor.device_type;
  result.RemoveMedia = descriptor.removable;
  result.VendorId = descriptor.vendor;
  result.ProductId = descriptor.product;
  result.ProductRevision = descriptor.revision;
  // An ATA serial in a descriptor is the hex digits of the identify bytes as the drive stores
  // them. (Linux descriptors carry none for ATA disks: identify data gives it below.)
  if (result.BusType == bus_type::kAta)
    result.SerialNumber = SwapPairsText(HexPairsToText(descriptor.serial));
  else
    result.SerialNumber = TrimText(descriptor.serial);
  return true;
}

// A RAID bus that is not Intel's RAID itself usually hides an ATA disk behind it.
void ApplyRaidRule(TDriveResult& result) {
  if (result.BusType == bus_type::kRaid && result.VendorId != "Intel" &&
      !result.ProductId.starts_with("Raid")) {
    result.BusType = bus_type::kAta;
  }
}

void ReadAtaWay(DeviceChannel& channel, TDriveResult& result) {
  const PassThroughAnswer enable = channel.EnableSmartOperations();
  if (enable.error_number != 0) {
    result.ErrorText = "SMART Enable Command Failed, Drive: " + Dec(result.DriveNumber) + " : " +
                       ErrnoText(enable.error_number);
    return;
  }
  std::array<uint8_t, kIdentifyDataBytes> identify{};
  const PassThroughAnswer answer = channel.IdentifyDevice(identify);
  if (answer.error_number != 0) {
    const uint8_t driver_error =
        answer.registers.ReportsError() ? kDriverControllerError : kDriverNoError;
    result.ErrorText = "Identify Command Failed on Drive: " + DriverErrorText(driver_error) +
                       " bIDEStatus=" + Hex(answer.registers.error, 4) + " : " +
                       ErrnoText(answer.error_number);
    return;
  }
  DecodeIdentifyData(identify, result);
}

bool ReadGeometry(DeviceChannel& channel, TDriveResult& result) {
  const GeometryAnswer geometry = channel.QueryGeometry();
  if (geometry.error_number != 0) {
    result.ErrorText =
        "IOCTL_DISK_GET_DRIVE_GEOMETRY_EX failed: " + ErrnoText(geometry.error_number);
    return false;
  }
  result.MediaType = geometry.media_type;
  result.DiskSize = geometry.disk_size;
  result.LogicalSectorSize = static_cast<int32_t>(geometry.logical_sector_size);
  result.PhysicalSectorSize = static_cast<int32_t>(geometry.physical_sector_size);
  if (geometry.logical_sector_size > 0)
    result.SectorCount = geometry.disk_size / geometry.logical_sector_size;
  return true;
}

std::string FieldText(std::span<const uint8_t> data, size_t offset, size_t length) {
  const auto field = data.subspan(offset, length);
  return std::string(field.begin(), field.end());
}

// The serial text of a unit serial number page: from byte 4, at most the page length (byte
// 3) long, ending at the first zero byte. nullopt when it is empty or runs past the data.
std::optional<std::string> UnitSerialText(std::span<const uint8_t, kInquiryDataBytes> page) {
  const size_t end = size_t{4} + page[3];
  std::string text;
  for (size_t at = 4; at < end; ++at) {
    if (at >= page.size())
      return std::nullopt;
    if (page[at] == 0)
      break;
    text.push_back(static_cast<char>(page[at]));
  }
  if (text.empty())
    return std::nullopt;
  return text;
}

enum class InquiryOutcome { kDone, kRequestFailed, kMalformed };

InquiryOutcome InquiryFailed(const PassThroughAnswer& answer, TDriveResult& result) {
  result.ErrorText = "IOCTL_SCSI_PASS_THROUGH Command Failed: " + ErrnoText(answer.error_number);
  return InquiryOutcome::kRequestFailed;
}

// The device's own texts, each at its fixed length, replace the descriptor's.
InquiryOutcome ReadStandardInquiry(DeviceChannel& channel, TDriveResult& result) {
  std::array<uint8_t, kInquiryDataBytes> data{};
  const PassThroughAnswer answer = channel.Inquiry(InquiryPage::kStandard, data);
  if (answer.error_number != 0)
    return InquiryFailed(answer, result);
  result.VendorId = FieldText(data, 8, 8);
  result.ProductId = FieldText(data, 16, 16);
  result.ProductRevision = FieldText(data, 32, 4);
  return InquiryOutcome::kDone;
}

InquiryOutcome ReadUnitSerialNumber(DeviceChannel& channel, TDriveResult& result) {
  std::array<uint8_t, kInquiryDataBytes> page{};
  const PassThroughAnswer answer = channel.Inquiry(InquiryPage::kUnitSerialNumber, page);
  // A device without the page rejects the request: it has no serial number to tell.
  if (answer.error_number == EOPNOTSUPP)
    return InquiryOutcome::kDone;
  if (answer.error_number != 0)
    return InquiryFailed(answer, result);
  constexpr uint8_t kUnitSerialNumberPage = 0x80;
  if (page[3] == 0 || page[1] != kUnitSerialNumberPage)
    return InquiryOutcome::kDone;
  const auto serial = UnitSerialText(page);
  if (!serial)
    return InquiryOutcome::kMalformed;
  // The page holds ASCII in reading order, right-aligned: only the blanks go.
  result.SerialNumber = TrimText(*serial);
  return InquiryOutcome::kDone;
}

void ReadScsiWay(DeviceChannel& channel, TDriveResult& result) {
  if (!ReadGeometry(channel, result))
    return;
  InquiryOutcome outcome = InquiryOutcome::kDone;
  if (result.BusType == bus_type::kUsb || result.VendorId.empty() || result.ProductId.empty())
    outcome = ReadStandardInquiry(channel, result);
  if (outcome == InquiryOutcome::kDone && result.SerialNumber.empty())
    outcome = ReadUnitSerialNumber(channel, result);
  if (outcome == InquiryOutcome::kMalformed)
    result.ErrorText = "Exception Getting SCSI Drive Inquiry Information";
}

}  // namespace

bool GetDriveResult(int32_t drive_number, TDriveResult& result) {
  result = TDriveResult{};
  result.DriveNumber = drive_number;
  result.DeviceName = ("PhysicalDrive" + Dec(drive_number)).substr(0, 99);

  const auto drive = ActiveCatalogue().Find(drive_number);
  OpenedChannel opened =
      drive != nullptr ? OpenDriveChannel(*drive) : OpenedChannel{ENOENT, nullptr};
  if (opened.channel == nullptr) {
    const std::string path = drive != nullptr ? drive->Location() : result.DeviceName;
    result.ErrorText = "Unable to open: " + path + ": " + ErrnoText(opened.open_error);
    return false;
  }
  DeviceChannel& channel = *opened.channel;
  if (!ReadStorageDescriptor(channel, result))
    return true;
  ApplyRaidRule(result);
  result.BusTypeName = BusTypeName(result.BusType);
  result.DeviceTypeName = DeviceTypeName(result.DeviceType);
  if (result.BusType == bus_type::kAtapi || result.BusType == bus_type::kAta)
    ReadAtaWay(channel, result);
  else
    ReadScsiWay(channel, result);
  return true;
}

}  // namespace bootlens
