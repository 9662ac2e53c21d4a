// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "diskmap/disk_map.h"

namespace bootlens {

// The version of the JSON document's layout (docs/json-format.md); raised when a key changes
// meaning or goes away, not when one is added.
constexpr int kJsonFormatVersion = 1;

// The map as JSON: "location", "sector_size", "table", "gpt", "partitions", "findings" and
// the rest docs/json-format.md lists. Numbers are integers, GUIDs lower-case text.
nlohmann::json DiskMapJson(const DiskMap& map);

// An errno as {"errno": 5, "text": "Input/output error"}.
nlohmann::json ErrorJson(int error_number);
// One finding: "severity", "code", "text", "sectors" and, for a failed read, "error".
nlohmann::json FindingJson(const Finding& finding);

}  // namespace bootlens
