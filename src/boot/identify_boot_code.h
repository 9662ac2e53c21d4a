// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>

#include "boot/boot_code.h"

namespace bootlens {

// The code area of an MBR: everything before the disk signature and the partition table.
constexpr uint32_t kMbrCodeBytes = 440;

// Identifies the code of sector 0 of a partitioned disk from its first 440 bytes. `sector`
// holds at least 512 bytes.
BootCode IdentifyMbrCode(std::span<const uint8_t> sector);

// Identifies the code of a partition's boot record (or of a volume at sector 0): the code area
// follows the BPB of FAT12/16, FAT32, NTFS and exFAT and ends before the 55h AAh signature; the
// jump at the start is part of it, the BPB is not. `sector` holds at least 512 bytes.
BootCode IdentifyBootRecordCode(std::span<const uint8_t> sector);

}  // namespace bootlens
