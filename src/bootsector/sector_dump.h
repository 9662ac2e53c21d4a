// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "diskio/sector_buffer.h"
#include "text/text_pane.h"

namespace bootlens {

// Replaces the pane's text with 32 lines "OOO - XX XX ... XX " of the sector's bytes.
int32_t ShowSectorHex(TextPane& pane, const SectorBuffer& sector);

// Replaces the pane's text with 32 lines of 16 characters in two groups of eight, letters
// and digits shown as themselves and every other byte as ".".
int32_t ShowSectorAscii(TextPane& pane, const SectorBuffer& sector);

}  // namespace bootlens
