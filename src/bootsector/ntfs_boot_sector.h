// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "bootsector/ntfs_boot_record.h"
#include "diskio/sector_buffer.h"
#include "text/text_pane.h"

namespace bootlens {

// Appends the 19 lines of an NTFS boot record.
int32_t ShowNtfsBootSector(TextPane& pane, const SectorBuffer& sector);
int32_t ShowNtfsBootSector(TextPane& pane, const NtfsBootRecord& record);

}  // namespace bootlens
