// SPDX-License-Identifier: Apache-2.0
#include "bootsector/fat_boot_record.h"

#include <algorithm>

#include "diskio/little_endian.h"

namespace bootlens {
namespace {

// Decodes a FAT boot record once into the shared frame and BPB plus both readings of the extended
// block. Nothing in the record marks which reading applies, so the caller has to choose. The
// type-name helpers read one extension each, and NamesFat1216 builds on the FAT12/16 one to give a
// hint from the record's own text.
template <size_t N>
ByteField<N> FieldAt(const SectorBuffer& sector, size_t offset) {
  ByteField<N> field{};
  // The offset plus N must not pass the end of the sector; nothing checks it here.
  std::copy_n(sector.begin() + static_cast<std::ptrdiff_t>(offset), N, field.begin());
  return field;
}

}  // namespace

FatBootRecord DecodeFatBootRecord(const SectorBuffer& sector) {
  const uint8_t* p = sector.data();
  FatBootRecord record;
  record.frame = DecodeBootRecordFrame(sector);
  record.bpb = DecodeBiosParameterBlock(sector);

  // The two extensions overlap: bytes 39 to 42 form this serial and also belong to the FAT32
  // sectors_per_fat, flags and version.
  Fat1216Extension& fat16 = record.fat16;
  fat16.drive_number = p[36];
  fat16.reserved = p[37];
  fat16.boot_signature = p[38];
  fat16.serial = ReadLe32(p + 39);
  fat16.volume_label = FieldAt<11>(sector, 43);
  fat16.fs_type = FieldAt<8>(sector, 54);

  Fat32Extension& fat32 = record.fat32;
  fat32.sectors_per_fat = ReadLe32(p + 36);
  fat32.flags = ReadLe16(p + 40);
  fat32.version = ReadLe16(p + 42);
  fat32.root_cluster = ReadLe32(p + 44);
  fat32.fsinfo_sector = ReadLe16(p + 48);
  fat32.backup_boot_sector = ReadLe16(p + 50);
  fat32.drive_number_word = ReadLe16(p + 64);
  fat32.boot_signature = p[66];
  fat32.serial = ReadLe32(p + 67);
  fat32.volume_label = FieldAt<11>(sector, 71);
  fat32.fs_type = FieldAt<8>(sector, 82);
  return record;
}

std::string Fat1216TypeName(const FatBootRecord& record) {
  return TrimmedFieldText(record.fat16.fs_type.data(), record.fat16.fs_type.size());
}

std::string Fat32TypeName(const FatBootRecord& record) {
  return TrimmedFieldText(record.fat32.fs_type.data(), record.fat32.fs_type.size());
}

bool NamesFat1216(const FatBootRecord& record) {
  const std::string name = Fat1216TypeName(record);
  // The whole trimmed name must match, case included: "FAT16   " passes, while "FAT" and "fat16"
  // do not.
  return name == "FAT12" || name == "FAT16";
}

}  // namespace bootlens
