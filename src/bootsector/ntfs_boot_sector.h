#pragma once

#include <cstdint>

#include "diskio/sector_buffer.h"
#include "text/text_pane.h"

namespace bootlens {

// Appends the 19 lines of an NTFS boot record.
int32_t ShowNtfsBootSector(TextPane& pane, const SectorBuffer& sector);

}  // namespace bootlens
