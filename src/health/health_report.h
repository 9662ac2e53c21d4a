// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bootlens {

// How the health report reached the drive.
enum class HealthTransport {
  kNone,          // nothing answered: an image, a drive that could not be asked
  kAta,           // ATA commands through the kernel's SCSI/ATA translation (libata)
  kAtaBehindUsb,  // ATA commands through a USB bridge that passes them
  kUsbNoAta,      // a USB bridge that passes no ATA command
  kNvme,          // NVMe admin commands
  kScsi,          // SCSI LOG SENSE
};

enum class HealthVerdict { kUnknown, kPassed, kFailed };

// An unsigned 128-bit counter of the NVMe health log, kept as two halves.
struct Counter128 {
  uint64_t low = 0;
  uint64_t high = 0;

  friend bool operator==(const Counter128&, const Counter128&) = default;
};

// What the drive says it is. Empty texts and nullopt values: the drive did not tell, or the
// words that would say it are not marked valid.
struct HealthIdentity {
  std::string model;
  std::string serial;
  std::string firmware;
  std::optional<uint64_t> capacity_bytes;
  std::optional<uint32_t> logical_sector_bytes;
  std::optional<uint32_t> physical_sector_bytes;
};

enum class AttributeState { kOk, kFailingNow, kFailedInPast };

// How an attribute's raw value is read.
enum class RawReading { kCount, kHours, kTemperature };

// One row of the S.M.A.R.T. attribute table.
struct AtaAttribute {
  uint8_t id = 0;
  std::string name;
  uint16_t flags = 0;
  bool prefailure = false;  // flags bit 0: a value at its threshold predicts failure
  bool online = false;      // flags bit 1: updated during normal operation
  uint8_t current = 0;
  uint8_t worst = 0;
  std::optional<uint8_t> threshold;  // nullopt when the threshold table has no entry
  std::array<uint8_t, 6> raw{};
  uint64_t raw_value = 0;  // the six raw bytes, little-endian
  RawReading reading = RawReading::kCount;
  std::string raw_text;  // the raw value as it reads: a count, hours, °C with min/max
  AttributeState state = AttributeState::kOk;
};

// The self-test log in brief.
struct SelfTestSummary {
  int entries = 0;                           // descriptors in use, at most 21
  int failed = 0;                            // of those, tests that ended with an error
  std::optional<std::string> latest_result;  // the most recent test's outcome
  std::optional<uint16_t> latest_hours;      // its life timestamp
};

struct AtaHealth {
  std::optional<bool> smart_supported;  // nullopt: the identify words are not marked valid
  std::optional<bool> smart_enabled;
  bool attributes_read = false;
  bool thresholds_read = false;
  bool data_checksum_ok = true;
  std::vector<AtaAttribute> attributes;
  std::optional<SelfTestSummary> self_tests;
  std::optional<uint16_t> error_count;  // from the summary error log
  std::vector<std::string> notes;       // what could not be read, in words
};

struct NvmeController {
  uint16_t pci_vendor_id = 0;
  std::string model;
  std::string serial;
  std::string firmware;
  uint32_t ieee_oui = 0;
  Counter128 total_capacity_bytes;
  uint32_t namespace_count = 0;
  uint16_t warning_temperature_kelvin = 0;  // 0: not reported
  uint16_t critical_temperature_kelvin = 0;
};

struct NvmeSensor {
  int number = 0;  // 1..8
  int celsius = 0;
};

struct NvmeHealthLog {
  uint8_t critical_warning = 0;
  std::vector<std::string> warnings;  // the critical-warning bits that are set, in words
  uint16_t composite_kelvin = 0;
  int composite_celsius = 0;
  uint8_t available_spare = 0;  // percent
  uint8_t available_spare_threshold = 0;
  uint8_t percentage_used = 0;
  Counter128 data_units_read;  // units of 1000 512-byte blocks
  Counter128 data_units_written;
  Counter128 host_read_commands;
  Counter128 host_write_commands;
  Counter128 controller_busy_minutes;
  Counter128 power_cycles;
  Counter128 power_on_hours;
  Counter128 unsafe_shutdowns;
  Counter128 media_errors;
  Counter128 error_log_entries;
  uint32_t warning_temperature_minutes = 0;
  uint32_t critical_temperature_minutes = 0;
  std::vector<NvmeSensor> sensors;  // only those that report
};

struct ScsiHealth {
  std::optional<int> temperature_celsius;
  std::optional<int> reference_temperature_celsius;
  std::optional<uint8_t> exception_asc;  // informational exceptions: 0 means none
  std::optional<uint8_t> exception_ascq;
  std::vector<std::string> notes;
};

// Everything the health report found out about one drive.
struct HealthReport {
  std::string location;
  HealthTransport transport = HealthTransport::kNone;
  HealthIdentity identity;
  HealthVerdict verdict = HealthVerdict::kUnknown;
  std::string verdict_reason;      // how the verdict was reached, or why there is none
  std::vector<std::string> notes;  // sentences about the drive as a whole
  std::optional<AtaHealth> ata;
  std::optional<NvmeController> nvme_controller;
  std::optional<NvmeHealthLog> nvme_log;
  std::optional<ScsiHealth> scsi;
};

}  // namespace bootlens
