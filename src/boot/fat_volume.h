// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diskio/disk_context.h"

namespace bootlens {

// The layout of a FAT12/16/32 volume as its boot record gives it, checked before use: the
// boot analysis reads EFI system partitions' directories with it, read-only.
struct FatVolume {
  uint64_t start_byte = 0;  // the volume's first byte on the disk
  uint32_t bytes_per_sector = 0;
  uint32_t sectors_per_cluster = 0;
  uint32_t reserved_sectors = 0;
  uint32_t fat_count = 0;
  uint32_t fat_sectors = 0;
  uint32_t root_entries = 0;  // FAT12/16's fixed root directory
  uint32_t root_cluster = 0;  // FAT32's
  uint64_t total_sectors = 0;
  uint64_t first_data_sector = 0;
  uint32_t cluster_count = 0;
  int fat_bits = 0;  // 12, 16 or 32, from the cluster count as the FAT standard decides it

  uint64_t ClusterBytes() const {
    return static_cast<uint64_t>(bytes_per_sector) * sectors_per_cluster;
  }
};

// The volume whose boot record starts at logical sector `start` of `disk`, or why it is not a
// usable FAT volume ("boot record unreadable: ...", "bytes per sector 3", ...).
struct FatVolumeResult {
  std::optional<FatVolume> volume;
  std::string error;
};
FatVolumeResult OpenFatVolume(const DiskContext& disk, uint64_t start);

// The first FAT's entry for `cluster`: 0 when the cluster is free, else the next cluster or
// an end mark; nullopt when it cannot be read.
std::optional<uint32_t> ReadFatEntry(const DiskContext& disk, const FatVolume& volume,
                                     uint32_t cluster);

// The data cluster that holds the disk's byte `byte`; nullopt outside the volume's clusters.
std::optional<uint32_t> ClusterHolding(const FatVolume& volume, uint64_t byte);

// One entry of a FAT directory: its long name where one belongs to it, else its short name.
struct FatDirectoryEntry {
  std::string name;
  bool directory = false;
  uint32_t first_cluster = 0;
  uint32_t size = 0;
};

// A directory's entries, or why it could not be read whole.
struct FatDirectory {
  std::vector<FatDirectoryEntry> entries;
  std::string error;
};

// Lists the directory starting at `cluster` (0 for the root). Cluster chains are followed
// only through clusters of the volume, each once, and at most 2 MiB of entries (65536, the
// most the FAT standard allows in a directory) are read.
FatDirectory ReadFatDirectory(const DiskContext& disk, const FatVolume& volume, uint32_t cluster);

// The first `count` bytes of the file whose first cluster is `cluster` (fewer when the file
// is smaller); nullopt when they cannot be read.
std::optional<std::vector<uint8_t>> ReadFatFileStart(const DiskContext& disk,
                                                     const FatVolume& volume,
                                                     const FatDirectoryEntry& file, size_t count);

}  // namespace bootlens
