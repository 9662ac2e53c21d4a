// SPDX-License-Identifier: Apache-2.0
#include "health/nvme_health_decode.h"

#include "device/identify_strings.h"
#include "diskio/little_endian.h"
#include "health/drive_text.h"

namespace bootlens {
namespace {

// Identify Controller fields used, by byte offset.
constexpr size_t kVendorId = 0;
constexpr size_t kSerial = 4;     // 20 characters
constexpr size_t kModel = 24;     // 40 characters
constexpr size_t kFirmware = 64;  // 8 characters
constexpr size_t kIeeeOui = 73;   // 3 bytes, little-endian
constexpr size_t kWarningTemperature = 266;
constexpr size_t kCriticalTemperature = 268;
constexpr size_t kTotalCapacity = 280;  // 16 bytes
constexpr size_t kNamespaceCount = 516;
constexpr size_t kControllerBytesUsed = 520;

// Health log fields, by byte offset.
constexpr size_t kCriticalWarning = 0;
constexpr size_t kCompositeTemperature = 1;
constexpr size_t kAvailableSpare = 3;
constexpr size_t kSpareThreshold = 4;
constexpr size_t kPercentageUsed = 5;
constexpr size_t kDataUnitsRead = 32;
constexpr size_t kDataUnitsWritten = 48;
constexpr size_t kHostReads = 64;
constexpr size_t kHostWrites = 80;
constexpr size_t kBusyTime = 96;
constexpr size_t kPowerCycles = 112;
constexpr size_t kPowerOnHours = 128;
constexpr size_t kUnsafeShutdowns = 144;
constexpr size_t kMediaErrors = 160;
constexpr size_t kErrorLogEntries = 176;
constexpr size_t kWarningTime = 192;
constexpr size_t kCriticalTime = 196;
constexpr size_t kSensors = 200;  // 8 sensors of 2 bytes, 0 when absent
constexpr size_t kHealthLogBytesUsed = 216;

// The log's counters are little-endian, so the first eight bytes hold the low half and the next
// eight the high half.
Counter128 Read128(const uint8_t* p) {
  return Counter128{ReadLe64(p), ReadLe64(p + 8)};
}

// NVMe text is in plain byte order, so unlike the ATA strings it needs no pair swap. The caller
// must have checked the size first, since subspan does not check its range.
std::string AsciiField(std::span<const uint8_t> data, size_t offset, size_t length) {
  return DriveTextUtf8(RawBytesText(data.subspan(offset, length)));
}

}  // namespace

// 300 gives 27 and 0 gives -273, so a caller for whom 0 means "absent" has to test the kelvin
// value before converting.
int KelvinToCelsius(uint16_t kelvin) {
  return static_cast<int>(kelvin) - 273;
}

std::vector<std::string> CriticalWarningTexts(uint8_t critical_warning) {
  static constexpr const char* kBits[] = {
      "available spare below its threshold",
      "temperature outside its thresholds",
      "reliability degraded by media or internal errors",
      "media placed in read-only mode",
      "volatile memory backup failed",
      "persistent memory region read-only",
      "reserved bit 6",
      "reserved bit 7",
  };
  std::vector<std::string> texts;
  // The bit number is the index into kBits, so the order of the phrases matters. 05h yields the
  // spare phrase and then the reliability phrase. As all eight bits have a phrase, a nonzero byte
  // never gives an empty list.
  for (int bit = 0; bit < 8; ++bit) {
    if ((critical_warning >> bit) & 1)
      texts.emplace_back(kBits[bit]);
  }
  return texts;
}

std::optional<NvmeController> DecodeNvmeController(std::span<const uint8_t> data) {
  // The limit of 520 is the end of the last field read, the four-byte namespace count at 516. This
  // one test covers all the fixed offsets below; a new field further on must raise it.
  if (data.size() < kControllerBytesUsed)
    return std::nullopt;
  const uint8_t* p = data.data();
  NvmeController controller;
  controller.pci_vendor_id = ReadLe16(p + kVendorId);
  controller.serial = AsciiField(data, kSerial, 20);
  controller.model = AsciiField(data, kModel, 40);
  controller.firmware = AsciiField(data, kFirmware, 8);
  // The bytes are widened before shifting, and the lowest comes first: 01h, 02h, 03h make 030201h.
  controller.ieee_oui =
      uint32_t{p[kIeeeOui]} | uint32_t{p[kIeeeOui + 1]} << 8 | uint32_t{p[kIeeeOui + 2]} << 16;
  controller.warning_temperature_kelvin = ReadLe16(p + kWarningTemperature);
  controller.critical_temperature_kelvin = ReadLe16(p + kCriticalTemperature);
  controller.total_capacity_bytes = Read128(p + kTotalCapacity);
  controller.namespace_count = ReadLe32(p + kNamespaceCount);
  return controller;
}

std::optional<NvmeHealthLog> DecodeNvmeHealthLog(std::span<const uint8_t> data) {
  // The limit of 216 is the end of the eight two-byte sensors that start at 200, so the reads
  // below need no tests of their own.
  if (data.size() < kHealthLogBytesUsed)
    return std::nullopt;
  const uint8_t* p = data.data();
  NvmeHealthLog log;
  log.critical_warning = p[kCriticalWarning];
  // Derived from the raw byte just stored, so the phrases and the number agree; ReadNvmeWay uses
  // both for its verdict reason.
  log.warnings = CriticalWarningTexts(log.critical_warning);
  log.composite_kelvin = ReadLe16(p + kCompositeTemperature);
  log.composite_celsius = KelvinToCelsius(log.composite_kelvin);
  log.available_spare = p[kAvailableSpare];
  log.available_spare_threshold = p[kSpareThreshold];
  log.percentage_used = p[kPercentageUsed];
  // Stays in the log's own unit, a thousand 512-byte blocks, and is not converted to bytes here.
  log.data_units_read = Read128(p + kDataUnitsRead);
  log.data_units_written = Read128(p + kDataUnitsWritten);
  log.host_read_commands = Read128(p + kHostReads);
  log.host_write_commands = Read128(p + kHostWrites);
  log.controller_busy_minutes = Read128(p + kBusyTime);
  log.power_cycles = Read128(p + kPowerCycles);
  log.power_on_hours = Read128(p + kPowerOnHours);
  log.unsafe_shutdowns = Read128(p + kUnsafeShutdowns);
  log.media_errors = Read128(p + kMediaErrors);
  log.error_log_entries = Read128(p + kErrorLogEntries);
  log.warning_temperature_minutes = ReadLe32(p + kWarningTime);
  log.critical_temperature_minutes = ReadLe32(p + kCriticalTime);
  for (int n = 0; n < 8; ++n) {
    const uint16_t kelvin = ReadLe16(p + kSensors + 2 * static_cast<size_t>(n));
    // Absent sensors are skipped but the numbering from 1 is kept: with only sensors 1 and 3
    // present, the list has two entries numbered 1 and 3. A position in the list is therefore not
    // the sensor's number.
    if (kelvin != 0)
      log.sensors.push_back(NvmeSensor{n + 1, KelvinToCelsius(kelvin)});
  }
  return log;
}

}  // namespace bootlens
