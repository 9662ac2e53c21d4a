// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "bootsector/fat_boot_record.h"
#include "diskio/sector_buffer.h"
#include "text/text_pane.h"

namespace bootlens {

// The generic 22-line report of a FAT boot sector: OEM name, bytes per sector, BPB, extended BPB.
int32_t ShowBootSector(TextPane& pane, const SectorBuffer& sector);

// The twelve BIOS parameter block lines (offsets 11..35).
int32_t ShowBiosParameterBlock(TextPane& pane, const BiosParameterBlock& bpb);

// The six FAT12/FAT16 extended BIOS parameter block lines (offsets 36..61).
int32_t ShowExtendedBiosParameterBlock(TextPane& pane, const Fat1216Extension& extension);

}  // namespace bootlens
