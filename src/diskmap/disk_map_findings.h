// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "diskio/disk_context.h"
#include "diskmap/disk_map.h"

namespace bootlens {

// Appends to map.findings what the decoded records disagree on: partitions past the end of
// the disk or overlapping, GPT headers and arrays, the protective or hybrid MBR, and each
// partition's file system against its entry.
void AddDiskMapFindings(DiskMap& map);

// No more overlap findings than this are listed; one more line says how many were left out.
constexpr size_t kMaxOverlapFindings = 64;

}  // namespace bootlens
