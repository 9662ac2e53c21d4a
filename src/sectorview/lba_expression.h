// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "diskmap/disk_map.h"

namespace bootlens {

// A sector address as typed, resolved.
struct LbaChoice {
  std::optional<uint64_t> lba;
  std::string error;              // why the text names no sector, when lba is empty
  bool gpt_header_place = false;  // "gpt" or "backup-gpt": a GPT header belongs there
};

// Reads a sector address: decimal ("2048"), hexadecimal ("0x800", "800h"), or the name of a
// structure the map found: "mbr", "gpt" (sector 1), "backup-gpt" (where the map found the
// backup header, else the disk's last sector), "pN" (partition N's first sector),
// "ebrN" (the Nth extended boot record of the chain), each of them followed by "+K" for K
// sectors further ("p4+2"). Case and surrounding blanks do not matter. Whether the sector lies on
// the disk is the caller's to check (SectorPastEndText).
LbaChoice ParseLba(const std::string& text, const DiskMap& map);

}  // namespace bootlens
