// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "health/health_report.h"

namespace bootlens {

// The self-test log (S.M.A.R.T. log 06h) in brief; nullopt when the sector is too short to
// hold it. Any length is read safely.
std::optional<SelfTestSummary> DecodeSelfTestLog(std::span<const uint8_t> log);

// The outcome of a self-test from the high nibble of its status byte.
std::string SelfTestResultText(uint8_t status);

// The device error count of the summary error log (S.M.A.R.T. log 01h); nullopt when the
// sector is too short to hold it.
std::optional<uint16_t> DecodeErrorLogCount(std::span<const uint8_t> log);

}  // namespace bootlens
