// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "scan/scan_result.h"

namespace bootlens {

// The search's result as the report's "scan" member (docs/json-format.md).
nlohmann::json ScanResultJson(const ScanResult& result);

}  // namespace bootlens
