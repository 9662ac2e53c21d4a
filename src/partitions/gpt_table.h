// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diskio/disk_context.h"
#include "partitions/gpt_entry.h"
#include "partitions/gpt_header.h"

namespace bootlens {

// No entry array is read beyond this, whatever its header claims: 8192 entries of 128 bytes,
// far more than any partitioning tool writes.
constexpr uint64_t kMaxGptArrayBytes = 1024 * 1024;

// The entry array one header points at, as far as it was read.
struct GptArray {
  uint64_t claimed_bytes = 0;  // entry count x entry size as the header says
  uint64_t read_bytes = 0;     // what was read: whole entries within the bound
  uint32_t entries_read = 0;  // whole entries read; those in an unreadable sector are not
  std::string bound;         // why fewer entries were read than claimed; empty when all were
  int read_error = 0;        // errno of the failed read, 0 otherwise
  bool crc_checked = false;  // the whole claimed array was read
  bool crc_ok = false;
  uint32_t computed_crc = 0;
  std::vector<GptEntry> used_entries;  // entries with a type, in array order
};

// One copy of the GPT: the header at `lba` and its array.
struct GptCopy {
  uint64_t lba = 0;
  int read_error = 0;  // errno of reading the header sector
  std::optional<GptHeader> header;
  GptArray array;

  // Header present with a good CRC and a sane size, whose current LBA is where it was read.
  bool HeaderValid() const;
  bool Valid() const { return HeaderValid() && array.crc_ok; }
};

enum class GptSource { kNone, kPrimary, kBackup };

// Both copies of a disk's GPT and which one the partitions come from.
struct GptTable {
  GptCopy primary;
  GptCopy backup;
  bool backup_at_alternate = false;  // the backup was read where the primary's header says
  GptSource source = GptSource::kNone;

  const GptCopy* Chosen() const;
};

// Reads the GPT of a disk: the primary header at LBA 1, the backup where the primary says or
// else at the last sector, and both arrays, each bounded by the room the standard leaves it
// (between its header's array LBA and the first usable sector for the primary, the backup
// header for the backup), the end of the disk and kMaxGptArrayBytes. Every read is checked
// against the disk's size.
GptTable ReadGptTable(const DiskContext& disk);

// Whether `lba` names a whole sector of the disk.
bool SectorOnDisk(const DiskContext& disk, uint64_t lba);

}  // namespace bootlens
