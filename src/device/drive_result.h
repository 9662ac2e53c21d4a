// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace bootlens {

constexpr size_t kIdentifyWordCount = 251;

// Everything the S.M.A.R.T. report shows of one drive, as GetDriveResult gathers it.
struct TDriveResult {
  int32_t DriveNumber = 0;
  std::string DeviceName;  // "PhysicalDrive" and the drive number
  std::string BusTypeName;
  std::string DeviceTypeName;
  std::string ErrorText;  // empty, or the failure that ended the retrieval
  std::string VendorId;
  std::string ProductId;
  std::string ProductRevision;
  int32_t BusType = 0;
  int32_t DeviceType = 0;  // SCSI peripheral device type
  int32_t MediaType = 0;
  std::array<uint16_t, 4> VendorUnique{};  // identify words 7, 8, 9 and the high byte of 47
  std::string SerialNumber;
  std::string FirmwareRevision;
  std::string ModelNumber;
  bool RemoveMedia = false;
  bool SmartSupport = false;
  bool SmartEnabled = false;
  bool LBA48Support = false;
  uint64_t DiskSize = 0;  // bytes
  uint64_t SectorCount = 0;
  int32_t MajorVersion = 0;
  int32_t MinorVersion = 0;
  std::string AtaStandard;
  std::string SataVersion;
  int32_t LogicalSectorSize = 0;
  int32_t PhysicalSectorSize = 0;
  std::array<uint16_t, kIdentifyWordCount> IdentifyWords{};  // as received; 0 without identify
};

}  // namespace bootlens
