// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>

#include "bootsector/bios_parameter_block.h"
#include "diskio/sector_buffer.h"

namespace bootlens {

// The FAT12/FAT16 extended BIOS parameter block, offsets 36 to 61.
struct Fat1216Extension {
  uint8_t drive_number = 0;      // 36
  uint8_t reserved = 0;          // 37
  uint8_t boot_signature = 0;    // 38: 29h when the next three fields are valid
  uint32_t serial = 0;           // 39
  ByteField<11> volume_label{};  // 43
  ByteField<8> fs_type{};        // 54: "FAT12   ", "FAT16   " ...
};

// The FAT32 extended BIOS parameter block, offsets 36 to 89.
struct Fat32Extension {
  uint32_t sectors_per_fat = 0;     // 36
  uint16_t flags = 0;               // 40
  uint16_t version = 0;             // 42
  uint32_t root_cluster = 0;        // 44
  uint16_t fsinfo_sector = 0;       // 48
  uint16_t backup_boot_sector = 0;  // 50
  uint16_t drive_number_word = 0;   // 64: the drive number and the reserved byte after it
  uint8_t boot_signature = 0;       // 66
  uint32_t serial = 0;              // 67
  ByteField<11> volume_label{};     // 71
  ByteField<8> fs_type{};           // 82: "FAT32   "
};

// A FAT boot record with both readings of its extended block: which one applies depends on
// the file system, which the record itself does not say for sure.
struct FatBootRecord {
  BootRecordFrame frame;
  BiosParameterBlock bpb;
  Fat1216Extension fat16;
  Fat32Extension fat32;
};

FatBootRecord DecodeFatBootRecord(const SectorBuffer& sector);

// The FAT12/16 and FAT32 file-system names of a record, blanks trimmed ("FAT16", "FAT32" ...).
std::string Fat1216TypeName(const FatBootRecord& record);
std::string Fat32TypeName(const FatBootRecord& record);

// Whether the record names itself FAT12 or FAT16 at offset 54.
bool NamesFat1216(const FatBootRecord& record);

}  // namespace bootlens
