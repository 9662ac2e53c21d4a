// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diskio/unreadable_sectors.h"

namespace bootlens {

// A file system as the file level opened it at one volume start.
struct VolumeRecord {
  uint64_t start_lba = 0;   // logical sector of the disk where the file system begins
  std::string type;         // "FAT32", "NTFS", "ext4", "exFAT", ...
  std::string label;        // empty when the file system names none
  uint32_t block_size = 0;  // bytes per block (cluster) as the file system counts them
};

enum class FileKind { kFile, kDirectory, kLink, kOther };

// "file", "dir", "link", "other": the words of the report and its JSON.
const char* FileKindName(FileKind kind);

// Neighbouring logical sectors of the disk holding part of a file's content.
struct SectorRun {
  uint64_t first = 0;
  uint64_t count = 0;
};

// One entry of a file system's tree. File-system pseudo-entries ("." and "..", volume label
// entries, the library's $OrphanFiles folder) are not listed.
struct FileEntry {
  std::string path;  // absolute, '/'-separated, UTF-8 as the file system holds the names
  FileKind kind = FileKind::kOther;
  uint64_t size = 0;
  std::optional<int64_t> modified;  // UTC seconds since 1970, when the file system keeps one
  uint64_t id = 0;                  // inode, MFT record, or the library's address for FAT
  bool deleted = false;
  // Where the content (a directory's: its entries) lies on the disk; none when resident.
  std::vector<SectorRun> runs;
  bool runs_truncated = false;  // past kMaxRunsPerEntry runs the rest are not listed
  // The sectors of `runs` the disk's ledger knows as unreadable (also those past the
  // truncation), so the file's content is not whole.
  std::vector<UnreadableRange> unreadable;

  bool Damaged() const { return !unreadable.empty(); }
  uint64_t UnreadableSectorCount() const;
};

// A fragmented file names at most this many runs; its damage is still found over all of them.
constexpr size_t kMaxRunsPerEntry = 4096;

}  // namespace bootlens
