// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diskio/disk_context.h"
#include "diskmap/disk_map.h"

namespace bootlens {

// A file under \EFI\ of an EFI system partition that firmware may load.
struct EspLoader {
  std::string path;  // "\EFI\BOOT\BOOTX64.EFI", with the names as the directories spell them
  uint32_t size = 0;
  bool pe_image = false;  // starts with "MZ", as every EFI application does
  bool fallback = false;  // \EFI\BOOT\BOOT<arch>.EFI, what firmware loads without an entry
};

// One EFI system partition: whether its file system is FAT and the loaders it holds.
struct EspReport {
  uint32_t partition = 0;
  uint64_t start = 0;
  std::string partition_guid;  // GPT unique GUID, which firmware entries name
  std::string filesystem;      // what the map found in it: "vfat", "ext4", "" for nothing
  int fat_bits = 0;            // 12, 16 or 32 once the FAT was opened
  std::string error;           // why its directories could not be read
  bool efi_directory = false;  // \EFI\ exists
  std::vector<EspLoader> loaders;
};

// Whether a partition is an EFI system partition: GPT type C12A7328-... or MBR type EFh.
bool IsEfiSystemPartition(const MapPartition& partition);

// The EFI system partitions of the map, each FAT one's \EFI\ tree read (three levels, at
// most 64 directories) for *.efi files. Reads only through `disk`.
std::vector<EspReport> ReadEfiSystemPartitions(const DiskContext& disk, const DiskMap& map);

}  // namespace bootlens
