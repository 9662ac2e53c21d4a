// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "sectorview/sector_page.h"

namespace bootlens {

// A sector page as JSON: "lba", "byte_offset", "hex" (the sector's bytes, two lower-case
// digits each) and "structure" with its "fields" (name, offset, length, raw, value, check,
// note); "error" ({"errno", "text"}) instead of "hex" and "structure" when the sector could
// not be read.
nlohmann::json SectorPageJson(const SectorPage& page, uint32_t sector_size);

}  // namespace bootlens
