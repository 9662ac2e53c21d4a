// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "partitions/guid.h"

namespace bootlens {

constexpr uint32_t kGptEntryMinBytes = 128;

// One entry of a GPT entry array. number is its place in the array from 1, the number the
// kernel gives the partition.
struct GptEntry {
  uint32_t number = 0;
  Guid type_guid;
  Guid unique_guid;
  uint64_t first_lba = 0;
  uint64_t last_lba = 0;
  uint64_t attributes = 0;
  std::string name;  // UTF-8 from the UTF-16LE field, up to its first NUL

  bool Used() const { return !type_guid.IsZero(); }
};

// Decodes the 128 bytes of an entry (more are ignored).
GptEntry DecodeGptEntry(std::span<const uint8_t> bytes, uint32_t number);

// The UTF-16LE text of `bytes` as UTF-8, up to the first NUL; unpaired surrogates become
// U+FFFD.
std::string Utf16LeToUtf8(std::span<const uint8_t> bytes);

// The set attribute bits in words: "required", "no block IO", "legacy BIOS bootable", and
// for Microsoft basic data "read-only", "shadow copy", "hidden", "no drive letter"; other
// bits as "bit N".
std::vector<std::string> GptAttributeNames(uint64_t attributes, const Guid& type_guid);

}  // namespace bootlens
