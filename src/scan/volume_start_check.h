// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>

#include "diskio/disk_context.h"
#include "scan/scanned_structure.h"

namespace bootlens {

// For a FAT, NTFS or exFAT boot record, whether a volume starting at `start` with that boot
// record has its FAT (media byte and end marks) or its MFT ("FILE") where the record says.
// A boot record and its backup are the same bytes; this tells which one a lone copy is.
// `evidence` says what was seen when the check passed.
bool VolumeStartChecks(const DiskContext& disk, const ScannedStructure& boot_record, uint64_t start,
                       std::string& evidence);

}  // namespace bootlens
