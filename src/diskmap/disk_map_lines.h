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

// "error  gpt-header-crc  The primary ... (sectors 1)".
std::string FindingLine(const Finding& finding);

// The whole map as text: the disk, its table and GPT headers, one partition a line, each
// partition's file system, then the findings.
std::vector<std::string> DiskMapLines(const DiskMap& map);

}  // namespace bootlens
