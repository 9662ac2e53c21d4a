// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

namespace bootlens {

// The geometry assumed wherever CHS and LBA are converted.
constexpr uint8_t kSectorsPerTrack = 63;
constexpr uint8_t kHeads = 255;
constexpr uint32_t kHighestHeadIndex = 254;
constexpr uint32_t kHighestChsLba = 16450559;  // cylinder 1023, head 254, sector 63

// Last sector of a partition: 0 for a count of 0, else start + count - 1.
int64_t LbaEndSector(int64_t start, int64_t count);

// Unpacking of the packed sector/cylinder word of a partition entry.
uint8_t ChsSector(uint16_t packed);
uint16_t ChsCylinder(uint16_t packed);

uint8_t LbaToChsSector(uint32_t lba, uint8_t sectors_per_track);
uint16_t LbaToChsHead(uint32_t lba, uint8_t sectors_per_track, uint8_t heads);
uint32_t LbaToChsCylinder(uint32_t lba, uint8_t sectors_per_track, uint8_t heads);

// (cylinder * (highest head + 1) + head) * sectors per track + sector - 1. A sector field of 0
// (invalid in CHS) gives 0 when the sum would be negative.
uint32_t ChsToLba(uint32_t head, uint32_t highest_head_index, uint16_t packed,
                  uint16_t sectors_per_track);

}  // namespace bootlens
