// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "bootsector/fat_boot_record.h"
#include "diskio/sector_buffer.h"
#include "text/text_pane.h"

namespace bootlens {

// Appends the 29 lines of a FAT32 boot record; `partition_type` names the type.
int32_t ShowFat32BootSector(TextPane& pane, const SectorBuffer& sector, uint8_t partition_type);
int32_t ShowFat32BootSector(TextPane& pane, const FatBootRecord& record, uint8_t partition_type);

}  // namespace bootlens
