// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "partitions/guid.h"

namespace bootlens {

constexpr uint32_t kGptHeaderMinBytes = 92;
constexpr uint32_t kGptRevision100 = 0x00010000;

// A GPT header as read from its sector. header_crc_ok compares the stored CRC with the CRC of
// header_size bytes with the CRC field zeroed; a header size below 92 or past the sector
// leaves the CRC unchecked (header_size_ok false, header_crc_ok false).
struct GptHeader {
  uint32_t revision = 0;
  uint32_t header_size = 0;
  uint32_t header_crc = 0;
  uint32_t computed_header_crc = 0;
  bool header_size_ok = false;
  bool header_crc_ok = false;
  uint64_t current_lba = 0;
  uint64_t backup_lba = 0;
  uint64_t first_usable_lba = 0;
  uint64_t last_usable_lba = 0;
  Guid disk_guid;
  uint64_t entries_lba = 0;
  uint32_t entry_count = 0;
  uint32_t entry_size = 0;
  uint32_t entries_crc = 0;
};

// Decodes the header of one logical sector; nullopt when the sector does not start with
// "EFI PART" or is shorter than 92 bytes.
std::optional<GptHeader> DecodeGptHeader(std::span<const uint8_t> sector);

}  // namespace bootlens
