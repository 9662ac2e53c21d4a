// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "diskio/sector_buffer.h"

namespace bootlens {

// A fixed-width character field of a boot record, kept as its bytes.
template <size_t N>
using ByteField = std::array<uint8_t, N>;

// The text of a character field as the panes show it (up to the first byte below 20h).
template <size_t N>
std::string FieldText(const ByteField<N>& field);

// The BIOS parameter block of a FAT or NTFS boot record, offsets 11 to 35.
struct BiosParameterBlock {
  uint16_t bytes_per_sector = 0;    // 11
  uint8_t sectors_per_cluster = 0;  // 13
  uint16_t reserved_sectors = 0;    // 14
  uint8_t fat_count = 0;            // 16
  uint16_t root_entries = 0;        // 17
  uint16_t total_sectors_16 = 0;    // 19
  uint8_t media_descriptor = 0;     // 21
  uint16_t sectors_per_fat_16 = 0;  // 22
  uint16_t sectors_per_track = 0;   // 24
  uint16_t heads = 0;               // 26
  uint32_t hidden_sectors = 0;      // 28
  uint32_t total_sectors_32 = 0;    // 32
};

// The fields every boot record of the three file systems starts and ends with.
struct BootRecordFrame {
  ByteField<3> jump{};      // 0: the boot code's jump instruction
  ByteField<8> oem_name{};  // 3
  uint16_t signature = 0;   // 510, little-endian (55h AAh reads AA55h)
};

BiosParameterBlock DecodeBiosParameterBlock(const SectorBuffer& sector);
BootRecordFrame DecodeBootRecordFrame(const SectorBuffer& sector);

// A character field as text with blanks removed at both ends.
std::string TrimmedFieldText(const uint8_t* field, size_t length);

}  // namespace bootlens
