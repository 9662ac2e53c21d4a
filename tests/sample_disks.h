// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <vector>

#include "diskio/sector_buffer.h"

namespace bootlens::test {

// Small disks for the window's commands, built sector by sector.

// Boot sectors with the fields that the decoders and the consistency checks read.
SectorBuffer Fat16BootSector(uint32_t hidden_sectors, uint32_t sectors);
SectorBuffer NtfsBootSector(uint32_t hidden_sectors, uint32_t sectors);
SectorBuffer Fat32BootSector(uint32_t hidden_sectors, uint32_t sectors);

// First sector of each partition of ThreePartitionDisk().
constexpr uint32_t kFat16Start = 63;
constexpr uint32_t kNtfsStart = 127;
constexpr uint32_t kFat32Start = 191;
constexpr uint32_t kPartitionSectors = 64;

// An MBR disk of 256 sectors: 1 FAT16 (06h, active), 2 NTFS (07h), 3 FAT32 (0Ch), entry 4
// empty; each boot record agrees with its type, so the checks find nothing.
std::vector<uint8_t> ThreePartitionDisk();

// The same with entry 1 typed NTFS over its FAT16 boot record: the checks report it.
std::vector<uint8_t> MismatchedTypeDisk();

// A GPT protective MBR: entry 1 of type EEh over the whole disk.
std::vector<uint8_t> GptProtectiveDisk();

// ThreePartitionDisk() whose entry 2 starts beyond the end of the disk.
std::vector<uint8_t> UnreadablePartitionTwoDisk();

}  // namespace bootlens::test
