// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "health/health_report.h"

namespace bootlens {

// "PASSED", "FAILED" or "UNKNOWN".
std::string VerdictText(HealthVerdict verdict);

// The transport in words: "ATA (libata)", "NVMe", ...
std::string TransportText(HealthTransport transport);

// "Failing now", "Failed in the past" or "-".
std::string AttributeStateText(AttributeState state);

// A labelled value of the report.
using HealthField = std::pair<std::string, std::string>;

// The attribute table's column titles and one row's cells, in the same order.
std::vector<std::string> AttributeColumnTitles();
std::vector<std::string> AttributeCells(const AtaAttribute& row);

std::vector<HealthField> NvmeControllerFields(const NvmeController& controller);
std::vector<HealthField> NvmeHealthLogFields(const NvmeHealthLog& log);
std::vector<HealthField> ScsiHealthFields(const ScsiHealth& scsi);

// A heading, the identity, the verdict with its reason and the notes: everything but the
// attribute table and the log values.
std::vector<std::string> HealthSummaryLines(const HealthReport& report);

// The summary lines, then the attribute table, the NVMe health log or the SCSI log values.
std::vector<std::string> HealthReportLines(const HealthReport& report);

}  // namespace bootlens
