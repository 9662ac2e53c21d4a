// SPDX-License-Identifier: Apache-2.0
// Feeds an arbitrary disk image through the boot analysis: the code of sector 0 and of every
// boot record identified and followed (GRUB's core image, SYSLINUX's ldlinux.sys), the FAT
// reader of EFI system partitions walking every directory it lists, the verdict, its lines and
// JSON. The input's first bytes are also taken as a firmware load option. Read at 512- and
// 4096-byte sectors.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "boot/analyse_boot.h"
#include "boot/boot_json.h"
#include "boot/boot_lines.h"
#include "boot/efi_load_option.h"
#include "boot/fat_volume.h"
#include "diskio/disk_context.h"
#include "diskio/scripted_drive_source.h"
#include "diskmap/build_disk_map.h"

using namespace bootlens;

namespace {

// Every directory of a FAT volume at `start`, breadth first and bounded, and each file's start.
void WalkFatVolume(const DiskContext& disk, uint64_t start) {
  const FatVolumeResult opened = OpenFatVolume(disk, start);
  if (!opened.volume)
    return;
  std::vector<uint32_t> directories{0};
  for (size_t i = 0; i < directories.size() && i < 64; ++i) {
    const FatDirectory directory = ReadFatDirectory(disk, *opened.volume, directories[i]);
    for (const FatDirectoryEntry& entry : directory.entries) {
      if (entry.directory && entry.first_cluster >= 2)
        directories.push_back(entry.first_cluster);
      else if (!entry.directory)
        ReadFatFileStart(disk, *opened.volume, entry, 512);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ParseEfiLoadOption(std::span<const uint8_t>(data, std::min<size_t>(size, 4096)));
  auto drive = std::make_shared<ScriptedDriveSource>(std::vector<uint8_t>(data, data + size));
  for (const uint32_t sector_size : {512u, 4096u}) {
    const DiskContext disk = MakeDiskContext(drive, sector_size);
    const DiskMap map = BuildDiskMap(disk);
    const BootAnalysis boot = AnalyseBoot(disk, map);
    BootAnalysisLines(boot);
    BootAnalysisJson(boot).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    WalkFatVolume(disk, 0);
    for (const MapPartition& partition : map.partitions)
      WalkFatVolume(disk, partition.start);
  }
  return 0;
}
