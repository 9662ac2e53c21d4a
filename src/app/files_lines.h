// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

#include "app/files_browser.h"
#include "diskio/disk_context.h"
#include "files/file_records.h"

namespace bootlens {

// The entry table's columns and one entry's cells: name, size in bytes, modified time (UTC),
// kind, flags ("deleted", "damaged").
std::vector<std::string> FilesColumnTitles();
std::vector<std::string> FilesEntryCells(const FileEntry& entry);

// The last part of an entry's path.
std::string FilesEntryName(const std::string& path);

// The line above the tree once a volume opened: "FAT32 "DATA" at sector 2048, 4096-byte
// blocks", or why it did not open, naming the drive and the start.
std::string FilesVolumeText(const DiskContext& disk, const DirectoryListing& listing);

// The progress bar's text: "42% - 3 of 7 files, 1.2 MiB of 2.9 MiB - /docs/a.txt".
std::string FilesCopyProgressText(const FilesCopyProgress& progress);
// The bar's fill, 0 to 1000.
int FilesCopyProgressPermille(const FilesCopyProgress& progress);

// What a copy did: copied, damaged with their unreadable sectors, errors, the destination
// full, cancelled or refused, then the notices; one item a line.
std::string FilesCopySummary(const DiskContext& disk, const FilesCopyReport& report);

}  // namespace bootlens
