// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

#include "diskmap/disk_map.h"

namespace bootlens {

// The texts that are not empty, `separator` between them.
std::string Join(const std::vector<std::string>& parts, const std::string& separator);

// The column titles of the partition table and one row of cells per partition, shared by
// the text report and the window's table.
std::vector<std::string> PartitionColumnTitles();
std::vector<std::string> PartitionCells(const MapPartition& partition,
                                        uint32_t logical_sector_size);

// "vfat FAT32 "EFI" 1234-ABCD": type, version, label and UUID or serial, what is known.
std::string FileSystemSummary(const FileSystemInfo& fs);

// The file-system lines of one partition: the summary, then "  name : value" per field.
std::vector<std::string> FileSystemLines(const FileSystemInfo& fs);

// "Unexamined  : sectors 28672 to 131071, ... not examined (chain ends at sector 28672: ...)".
std::string UnexaminedLine(const DiskMap& map, const UnexaminedSpace& space);

// "Lost volume : sector 2048, 8192 sectors (4 MiB), vfat FAT16 "DATA" 1234-ABCD".
std::string LostVolumeLine(const DiskMap& map, const LostVolume& volume);

// What a lost volume holds: its file system's summary, or "extended boot records (a chain of
// 3 naming its logical partitions)".
std::string LostVolumeSummary(const LostVolume& volume);

// "error  gpt-header-crc  The primary ... (sectors 1)".
std::string FindingLine(const Finding& finding);

// The whole map as text: the disk, its table and GPT headers, one partition a line, each
// partition's file system, then the findings.
std::vector<std::string> DiskMapLines(const DiskMap& map);

}  // namespace bootlens
