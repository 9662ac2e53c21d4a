// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "diskio/disk_context.h"

namespace bootlens {

// "disk.img: no file system opened at sector 2048: <why>".
std::string OpenFailureText(const DiskContext& disk, uint64_t start_lba, const std::string& why);

// Enters a kUnreadable frame's sectors into the parent's ledger, so every view counts them.
void MergeUnreadable(const DiskContext& disk, std::span<const uint8_t> payload);

}  // namespace bootlens
