// SPDX-License-Identifier: Apache-2.0
#include "health/health_json.h"

#include <nlohmann/json.hpp>

#include "health/counter128_text.h"

namespace bootlens {
namespace {

// Builds the JSON form of a health report from the bottom up: small helpers turn optionals,
// counters and enums into values, one function per protocol part builds an object from them, and
// HealthJson joins the parts. The functions keep no state and only read the report. Missing
// optionals become null through OrNull, which tests presence and not the value, so an error count
// of 0 stays 0 and a false flag stays false.
template <typename T>
nlohmann::json OrNull(const std::optional<T>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// The JSON type depends on the size, so a reader must accept both. With high 0 the low half goes
// out as a number; high 1 and low 0 give the string "18446744073709551616", which no 64-bit
// integer can hold.
nlohmann::json CounterJson(const Counter128& counter) {
  if (counter.high == 0)
    return counter.low;
  return DecimalText(counter);
}

// These keys are part of the output format, apart from the wording TransportText shows to people;
// renaming one changes what readers of the JSON must match. kNone leaves the switch and shares the
// final return with values outside the enum.
const char* TransportKey(HealthTransport transport) {
  switch (transport) {
    case HealthTransport::kAta:
      return "ata";
    case HealthTransport::kAtaBehindUsb:
      return "ata_behind_usb";
    case HealthTransport::kUsbNoAta:
      return "usb_without_ata";
    case HealthTransport::kNvme:
      return "nvme";
    case HealthTransport::kScsi:
      return "scsi";
    case HealthTransport::kNone:
      break;
  }
  return "none";
}

const char* VerdictKey(HealthVerdict verdict) {
  switch (verdict) {
    case HealthVerdict::kPassed:
      return "passed";
    case HealthVerdict::kFailed:
      return "failed";
    case HealthVerdict::kUnknown:
      break;
  }
  return "unknown";
}

// An attribute without trouble says "ok" here, where the text report prints "-".
const char* StateKey(AttributeState state) {
  switch (state) {
    case AttributeState::kFailingNow:
      return "failing_now";
    case AttributeState::kFailedInPast:
      return "failed_in_past";
    case AttributeState::kOk:
      break;
  }
  return "ok";
}

nlohmann::json AttributeJson(const AtaAttribute& row) {
  // The library makes an object of a braced list only when each element is a pair that starts with
  // a string. One entry that breaks this form turns the whole result into an array.
  return {{"id", row.id},
          {"name", row.name},
          {"flags", row.flags},
          {"prefailure", row.prefailure},
          {"online", row.online},
          {"value", row.current},
          {"worst", row.worst},
          {"threshold", OrNull(row.threshold)},
          {"raw", row.raw_value},
          {"raw_text", row.raw_text},
          {"state", StateKey(row.state)}};
}

nlohmann::json AtaJson(const AtaHealth& ata) {
  // Starts as an array because a default json value is null: a table without rows must come out as
  // [], with attributes_read beside it.
  nlohmann::json attributes = nlohmann::json::array();
  for (const AtaAttribute& row : ata.attributes)
    attributes.push_back(AttributeJson(row));
  // Stays null when there is no self-test summary, which differs from a summary whose entries
  // count is 0.
  nlohmann::json self_tests = nullptr;
  if (ata.self_tests) {
    self_tests = {{"entries", ata.self_tests->entries},
                  {"failed", ata.self_tests->failed},
                  {"latest_result", OrNull(ata.self_tests->latest_result)},
                  {"latest_hours", OrNull(ata.self_tests->latest_hours)}};
  }
  return {{"smart_supported", OrNull(ata.smart_supported)},
          {"smart_enabled", OrNull(ata.smart_enabled)},
          {"attributes_read", ata.attributes_read},
          {"thresholds_read", ata.thresholds_read},
          {"checksum_ok", ata.data_checksum_ok},
          {"attributes", attributes},
          {"self_tests", self_tests},
          {"error_count", OrNull(ata.error_count)},
          {"notes", ata.notes}};
}

nlohmann::json ControllerJson(const NvmeController& c) {
  // The temperature limits are plain numbers, not optionals, so a limit that was not reported
  // appears as 0 and not as null.
  return {{"pci_vendor_id", c.pci_vendor_id},
          {"model", c.model},
          {"serial", c.serial},
          {"firmware", c.firmware},
          {"ieee_oui", c.ieee_oui},
          {"total_capacity_bytes", CounterJson(c.total_capacity_bytes)},
          {"namespace_count", c.namespace_count},
          {"warning_temperature_kelvin", c.warning_temperature_kelvin},
          {"critical_temperature_kelvin", c.critical_temperature_kelvin}};
}

nlohmann::json HealthLogJson(const NvmeHealthLog& log) {
  nlohmann::json sensors = nlohmann::json::array();
  // Each sensor carries its own number, because the position in the array need not match it.
  for (const NvmeSensor& sensor : log.sensors)
    sensors.push_back({{"number", sensor.number}, {"celsius", sensor.celsius}});
  return {{"critical_warning", log.critical_warning},
          {"critical_warnings", log.warnings},
          {"composite_temperature_kelvin", log.composite_kelvin},
          {"composite_temperature_celsius", log.composite_celsius},
          {"available_spare_percent", log.available_spare},
          {"available_spare_threshold_percent", log.available_spare_threshold},
          {"percentage_used", log.percentage_used},
          {"data_units_read", CounterJson(log.data_units_read)},
          {"data_units_written", CounterJson(log.data_units_written)},
          {"host_read_commands", CounterJson(log.host_read_commands)},
          {"host_write_commands", CounterJson(log.host_write_commands)},
          {"controller_busy_minutes", CounterJson(log.controller_busy_minutes)},
          {"power_cycles", CounterJson(log.power_cycles)},
          {"power_on_hours", CounterJson(log.power_on_hours)},
          {"unsafe_shutdowns", CounterJson(log.unsafe_shutdowns)},
          {"media_errors", CounterJson(log.media_errors)},
          {"error_log_entries", CounterJson(log.error_log_entries)},
          {"warning_temperature_minutes", log.warning_temperature_minutes},
          {"critical_temperature_minutes", log.critical_temperature_minutes},
          {"temperature_sensors", sensors}};
}

nlohmann::json ScsiJson(const ScsiHealth& scsi) {
  return {{"temperature_celsius", OrNull(scsi.temperature_celsius)},
          {"reference_temperature_celsius", OrNull(scsi.reference_temperature_celsius)},
          {"exception_asc", OrNull(scsi.exception_asc)},
          {"exception_ascq", OrNull(scsi.exception_ascq)},
          {"notes", scsi.notes}};
}

}  // namespace

// Texts are copied in unchanged. They must already be UTF-8, since the library's dump throws on
// invalid sequences by default.
nlohmann::json HealthJson(const HealthReport& report) {
  const HealthIdentity& id = report.identity;
  nlohmann::json nvme = nullptr;
  // Controller data and health log can each be present without the other. Either one creates the
  // "nvme" object with the other half null; only when both are missing is "nvme" itself null.
  if (report.nvme_controller || report.nvme_log) {
    nvme = {{"controller", report.nvme_controller ? ControllerJson(*report.nvme_controller)
                                                  : nlohmann::json(nullptr)},
            {"health_log",
             report.nvme_log ? HealthLogJson(*report.nvme_log) : nlohmann::json(nullptr)}};
  }
  // The default json type keeps object keys sorted, so the order written here does not decide the
  // order of the output.
  return {{"location", report.location},
          {"transport", TransportKey(report.transport)},
          {"identity",
           {{"model", id.model},
            {"serial", id.serial},
            {"firmware", id.firmware},
            {"capacity_bytes", OrNull(id.capacity_bytes)},
            {"logical_sector_bytes", OrNull(id.logical_sector_bytes)},
            {"physical_sector_bytes", OrNull(id.physical_sector_bytes)}}},
          {"verdict", VerdictKey(report.verdict)},
          {"verdict_reason", report.verdict_reason},
          {"notes", report.notes},
          {"ata", report.ata ? AtaJson(*report.ata) : nlohmann::json(nullptr)},
          {"nvme", nvme},
          {"scsi", report.scsi ? ScsiJson(*report.scsi) : nlohmann::json(nullptr)}};
}

}  // namespace bootlens
