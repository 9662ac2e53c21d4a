// SPDX-License-Identifier: Apache-2.0
#include "health/health_lines.h"

#include <cstdio>

#include "health/counter128_text.h"
#include "health/nvme_health_decode.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Lays out a health report as lines of plain text. The functions that return fields or cells only
// choose labels and wording, while Field and the table's row builder do the alignment, so the same
// values can be shown in another layout. HealthSummaryLines gathers the identity, the verdict and
// the notes; HealthReportLines calls it first and appends the measured values. The helpers append
// to the caller's vector, so the order of the calls is the order of the printed lines. Nothing is
// kept between calls.
constexpr const char* kCantTell = "can't tell";
// A data unit of the NVMe log counts a thousand 512-byte blocks.
constexpr unsigned kNvmeDataUnitBytes = 512000;

std::string Field(const std::string& label, const std::string& value) {
  std::string line = label;
  // Pads the label to 26 characters so that the colons line up; "Media and integrity errors" fills
  // the width exactly. Taking the larger size matters because resize would otherwise cut off a
  // longer label.
  line.resize(std::max<size_t>(line.size(), 26), ' ');
  return line + ": " + value;
}

std::string OrCantTell(const std::string& text) {
  return text.empty() ? kCantTell : text;
}

std::string Celsius(int celsius) {
  return std::to_string(celsius) + " \u00B0C";
}

// Widths count bytes, not visible characters, so a cell with multi-byte UTF-8 gets less padding. A
// text that is already wide enough is returned whole and pushes the rest of its row to the right:
// "5" at width 3 becomes "  5" when right-aligned, but "12345" stays as it is.
std::string Padded(std::string text, size_t width, bool right) {
  if (text.size() >= width)
    return text;
  const std::string pad(width - text.size(), ' ');
  return right ? pad + text : text + pad;
}

// Three outcomes: an absent flag reads "can't tell" and is not taken for a no.
std::string YesNo(std::optional<bool> flag, const char* yes, const char* no) {
  return flag ? (*flag ? yes : no) : kCantTell;
}

void AddIdentity(const HealthReport& report, std::vector<std::string>& lines) {
  const HealthIdentity& id = report.identity;
  lines.push_back(Field("Transport", TransportText(report.transport)));
  lines.push_back(Field("Model", OrCantTell(id.model)));
  lines.push_back(Field("Serial number", OrCantTell(id.serial)));
  lines.push_back(Field("Firmware", OrCantTell(id.firmware)));
  // The braces fill Counter128 in member order, low half first, so the capacity goes into low and
  // 0 into high. The factor is 1 because the value is already in bytes: 500107862016 gives "500.11
  // GB" after the exact number.
  lines.push_back(Field("Capacity", id.capacity_bytes
                                        ? Dec(*id.capacity_bytes) + " bytes (" +
                                              ScaledBytesText({*id.capacity_bytes, 0}, 1) + ")"
                                        : kCantTell));
  if (id.logical_sector_bytes) {
    lines.push_back(Field("Sector sizes", Dec(*id.logical_sector_bytes) + " logical, " +
                                              Dec(id.physical_sector_bytes.value_or(0)) +
                                              " physical"));
  } else {
    lines.push_back(Field("Sector sizes", kCantTell));
  }
}

void AddAtaSummary(const AtaHealth& ata, std::vector<std::string>& lines) {
  lines.push_back(Field("S.M.A.R.T.", YesNo(ata.smart_supported, "supported", "not supported") +
                                          ", " + YesNo(ata.smart_enabled, "enabled", "disabled")));
  // Without a self-test summary the line is left out; a summary with no entries prints "none
  // logged".
  if (ata.self_tests) {
    const SelfTestSummary& tests = *ata.self_tests;
    std::string text = tests.entries == 0 ? std::string("none logged")
                                          : Dec(int32_t{tests.entries}) + " logged, " +
                                                Dec(int32_t{tests.failed}) + " failed";
    if (tests.latest_result) {
      text += "; latest " + *tests.latest_result + " at " +
              Dec(uint64_t{tests.latest_hours.value_or(0)}) + " h";
    }
    lines.push_back(Field("Self-test log", text));
  }
  if (ata.error_count)
    lines.push_back(Field("Error log", Dec(uint64_t{*ata.error_count}) + " errors logged"));
}

void AddAttributeTable(const AtaHealth& ata, std::vector<std::string>& lines) {
  // Both arrays are indexed by column and must keep the order and the count of
  // AttributeColumnTitles and AttributeCells, ten at present. A further cell without an entry here
  // would read past their ends. The state column's 18 fits "Failed in the past", and the last
  // column has width 0 so that raw values get no trailing spaces.
  static constexpr size_t kWidths[] = {3, 25, 6, 5, 5, 6, 8, 7, 18, 0};
  static constexpr bool kRight[] = {true, false, false, true,  true,
                                    true, false, false, false, false};
  const auto row_text = [](const std::vector<std::string>& cells) {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
      if (i > 0)
        line += ' ';
      line += Padded(cells[i], kWidths[i], kRight[i]);
    }
    return line;
  };
  lines.emplace_back("");
  // The titles pass through the same layout as the rows, which keeps them above their columns.
  lines.push_back(row_text(AttributeColumnTitles()));
  for (const AtaAttribute& row : ata.attributes)
    lines.push_back(row_text(AttributeCells(row)));
}

void AddFields(const std::vector<HealthField>& fields, std::vector<std::string>& lines) {
  for (const auto& [label, value] : fields)
    lines.push_back(Field(label, value));
}

}  // namespace

// kUnknown and values outside the enum both reach the final return, so nothing unexpected can read
// as a pass.
std::string VerdictText(HealthVerdict verdict) {
  switch (verdict) {
    case HealthVerdict::kPassed:
      return "PASSED";
    case HealthVerdict::kFailed:
      return "FAILED";
    case HealthVerdict::kUnknown:
      break;
  }
  return "UNKNOWN";
}

std::string TransportText(HealthTransport transport) {
  switch (transport) {
    case HealthTransport::kAta:
      return "ATA (SCSI/ATA translation)";
    case HealthTransport::kAtaBehindUsb:
      return "ATA behind a USB bridge";
    case HealthTransport::kUsbNoAta:
      return "USB (the bridge passes no ATA command)";
    case HealthTransport::kNvme:
      return "NVMe";
    case HealthTransport::kScsi:
      return "SCSI";
    case HealthTransport::kNone:
      break;
  }
  return "none";
}

std::string AttributeStateText(AttributeState state) {
  switch (state) {
    case AttributeState::kFailingNow:
      return "Failing now";
    case AttributeState::kFailedInPast:
      return "Failed in the past";
    case AttributeState::kOk:
      break;
  }
  return "-";
}

std::vector<std::string> AttributeColumnTitles() {
  return {"ID#",    "Attribute name", "Flags",   "Value", "Worst",
          "Thresh", "Type",           "Updated", "State", "Raw value"};
}

// A missing threshold shows as "-", while a threshold of 0 is a real entry and prints as a number.
// A new cell needs its title and its width at the same position.
std::vector<std::string> AttributeCells(const AtaAttribute& row) {
  return {Dec(row.id),
          row.name,
          "0x" + Hex(row.flags, 4),
          Dec(row.current),
          Dec(row.worst),
          row.threshold ? Dec(*row.threshold) : "-",
          row.prefailure ? "Pre-fail" : "Old_age",
          row.online ? "Always" : "Offline",
          AttributeStateText(row.state),
          row.raw_text};
}

std::vector<HealthField> NvmeControllerFields(const NvmeController& c) {
  // A total capacity of zero in both halves is taken as not reported, not as an empty drive.
  return {{"PCI vendor id", Hex(c.pci_vendor_id, 4) + "h"},
          {"IEEE OUI", Hex(c.ieee_oui, 6) + "h"},
          {"Total NVM capacity", c.total_capacity_bytes == Counter128{}
                                     ? std::string("not reported")
                                     : DecimalText(c.total_capacity_bytes) + " bytes"},
          {"Namespaces", Dec(c.namespace_count)}};
}

std::vector<HealthField> NvmeHealthLogFields(const NvmeHealthLog& log) {
  // The hexadecimal byte always comes first, then the text of each warning after a comma; without
  // warnings the byte stands alone.
  std::string warning = Hex(log.critical_warning, 2) + "h";
  for (const auto& text : log.warnings)
    warning += ", " + text;
  // Data units appear twice, as the exact count and as a rounded size: 1000 units of 512000 bytes
  // read "1000 (512.00 MB)". The other counters are printed exactly, without scaling.
  std::vector<HealthField> fields = {
      {"Critical warning", warning},
      {"Composite temperature",
       Celsius(log.composite_celsius) + " (" + Dec(log.composite_kelvin) + " K)"},
      {"Available spare",
       Dec(log.available_spare) + " % (threshold " + Dec(log.available_spare_threshold) + " %)"},
      {"Percentage used", Dec(log.percentage_used) + " %"},
      {"Data units read", DecimalText(log.data_units_read) + " (" +
                              ScaledBytesText(log.data_units_read, kNvmeDataUnitBytes) + ")"},
      {"Data units written", DecimalText(log.data_units_written) + " (" +
                                 ScaledBytesText(log.data_units_written, kNvmeDataUnitBytes) + ")"},
      {"Host read commands", DecimalText(log.host_read_commands)},
      {"Host write commands", DecimalText(log.host_write_commands)},
      {"Controller busy time", DecimalText(log.controller_busy_minutes) + " min"},
      {"Power cycles", DecimalText(log.power_cycles)},
      {"Power-on hours", DecimalText(log.power_on_hours) + " h"},
      {"Unsafe shutdowns", DecimalText(log.unsafe_shutdowns)},
      {"Media and integrity errors", DecimalText(log.media_errors)},
      {"Error log entries", DecimalText(log.error_log_entries)},
      {"Warning temperature time", Dec(log.warning_temperature_minutes) + " min"},
      {"Critical temperature time", Dec(log.critical_temperature_minutes) + " min"}};
  // Labels use the sensor's own number. Silent sensors are not in the list, so the numbers may
  // skip, for example from 1 to 3.
  for (const NvmeSensor& sensor : log.sensors)
    fields.push_back(
        {"Temperature sensor " + std::to_string(sensor.number), Celsius(sensor.celsius)});
  return fields;
}

// Absent readings are left out instead of shown as "can't tell", so the result may be empty. The
// exception codes are not among these fields.
std::vector<HealthField> ScsiHealthFields(const ScsiHealth& scsi) {
  std::vector<HealthField> fields;
  if (scsi.temperature_celsius)
    fields.push_back({"Temperature", Celsius(*scsi.temperature_celsius)});
  if (scsi.reference_temperature_celsius)
    fields.push_back({"Reference temperature", Celsius(*scsi.reference_temperature_celsius)});
  return fields;
}

std::vector<std::string> HealthSummaryLines(const HealthReport& report) {
  std::vector<std::string> lines;
  lines.push_back("Drive health of " + report.location);
  lines.emplace_back("");
  AddIdentity(report, lines);
  // The protocol's own identity lines come before the verdict, so that the verdict and the notes
  // close the summary.
  if (report.ata)
    AddAtaSummary(*report.ata, lines);
  if (report.nvme_controller)
    AddFields(NvmeControllerFields(*report.nvme_controller), lines);
  lines.push_back(
      Field("Verdict", VerdictText(report.verdict) + " (" + report.verdict_reason + ")"));
  // Notes about the whole drive come first, then those of the ATA or SCSI part, each as a line of
  // its own without a label.
  for (const auto& note : report.notes)
    lines.push_back(note);
  if (report.ata) {
    for (const auto& note : report.ata->notes)
      lines.push_back(note);
  }
  if (report.scsi) {
    for (const auto& note : report.scsi->notes)
      lines.push_back(note);
  }
  return lines;
}

std::vector<std::string> HealthReportLines(const HealthReport& report) {
  std::vector<std::string> lines = HealthSummaryLines(report);
  // An empty table is skipped entirely; otherwise its titles would stand there without rows.
  if (report.ata && !report.ata->attributes.empty())
    AddAttributeTable(*report.ata, lines);
  // Only the log is added here, as the controller's fields are already in the summary.
  if (report.nvme_log) {
    lines.emplace_back("");
    lines.emplace_back("SMART / Health Information (log page 02h)");
    AddFields(NvmeHealthLogFields(*report.nvme_log), lines);
  }
  // The SCSI values follow without a blank line or a heading.
  if (report.scsi)
    AddFields(ScsiHealthFields(*report.scsi), lines);
  return lines;
}

}  // namespace bootlens
