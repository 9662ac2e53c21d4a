// SPDX-License-Identifier: Apache-2.0
#include "app/health_view_model.h"

#include "health/health_lines.h"

namespace bootlens {
namespace {

// Adds a false to `alerted` with each row, which keeps the two vectors the same length.
void AddFields(const std::vector<HealthField>& fields, HealthTable& table) {
  for (const auto& [label, value] : fields) {
    table.rows.push_back({label, value});
    table.alerted.push_back(false);
  }
}

}  // namespace

HealthTable BuildHealthTable(const HealthReport& report) {
  HealthTable table;
  // An ATA drive with an empty attribute list falls through to the two-column table, which stays
  // without rows unless NVMe or SCSI data is present.
  if (report.ata && !report.ata->attributes.empty()) {
    table.titles = AttributeColumnTitles();
    for (const AtaAttribute& row : report.ata->attributes) {
      table.rows.push_back(AttributeCells(row));
      table.alerted.push_back(row.state != AttributeState::kOk);
    }
    return table;
  }
  table.titles = {"Field", "Value"};
  if (report.nvme_log) {
    AddFields(NvmeHealthLogFields(*report.nvme_log), table);
    // The table was empty before AddFields, so front() is the log's first field.
    // NvmeHealthLogFields must return at least one field and put the critical warning first.
    if (!report.nvme_log->warnings.empty())
      table.alerted.front() = true;  // the critical-warning row
  }
  if (report.scsi)
    AddFields(ScsiHealthFields(*report.scsi), table);
  return table;
}

Colour VerdictColour(HealthVerdict verdict) {
  switch (verdict) {
    case HealthVerdict::kPassed:
      return Colour::Rgb(170, 230, 170);
    case HealthVerdict::kFailed:
      return Colour::Rgb(240, 140, 140);
    // Leaves the switch for the grey below.
    case HealthVerdict::kUnknown:
      break;
  }
  return colours::kLightGrey;
}

std::string VerdictCaption(const HealthReport& report) {
  return VerdictText(report.verdict) + "  -  " + report.verdict_reason;
}

}  // namespace bootlens
