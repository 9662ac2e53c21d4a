// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "boot/boot_analysis.h"

namespace bootlens {

// The boot analysis as the "boot" member of the JSON report (docs/json-format.md).
nlohmann::json BootAnalysisJson(const BootAnalysis& analysis);

}  // namespace bootlens
