// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "health/health_report.h"

namespace bootlens {

// The exact decimal digits of a 128-bit counter.
std::string DecimalText(const Counter128& counter);

// The counter times `factor` in bytes, with an SI unit: "1.23 TB", "512 B".
std::string ScaledBytesText(const Counter128& counter, unsigned factor);

}  // namespace bootlens
