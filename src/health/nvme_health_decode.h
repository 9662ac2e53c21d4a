// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "health/health_report.h"

namespace bootlens {

// Identify Controller data (4096 bytes); nullopt when shorter than the fields read need.
std::optional<NvmeController> DecodeNvmeController(std::span<const uint8_t> data);

// The SMART / Health Information log page (512 bytes); nullopt when shorter than its
// defined fields.
std::optional<NvmeHealthLog> DecodeNvmeHealthLog(std::span<const uint8_t> data);

// The critical-warning bits that are set, one phrase each.
std::vector<std::string> CriticalWarningTexts(uint8_t critical_warning);

// Kelvin to whole degrees Celsius (rounded towards minus infinity, as the log counts).
int KelvinToCelsius(uint16_t kelvin);

}  // namespace bootlens
