// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>

#include "diskio/disk_context.h"
#include "files/file_records.h"

namespace bootlens {

// "2026-12-18 01:58:50": a file time in UTC, as the report and the window show it; "-" when
// the system cannot represent it.
std::string UtcTimeText(int64_t seconds);

// "sector 2048 of disk.img: Input/output error": a failed sector as the file level names it.
std::string UnreadableSectorText(const DiskContext& disk, uint64_t lba, int error_number);

// "/docs/a.txt: 2 unreadable sectors: first sector 4100 of disk.img: not rescued (...)
// (sectors 4100-4101)"; "" for an entry with no damage.
std::string FileDamageText(const DiskContext& disk, const FileEntry& entry);

}  // namespace bootlens
