// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bootlens {

enum class FieldCheck { kNone, kOk, kFailed };

// "ok", "failed", "none".
std::string FieldCheckText(FieldCheck check);

// One field of an on-disk structure as found in a sector: where it lies (offset from the
// start of the sector shown, which may point past it for a field kept in a later sector), its
// bytes as read, its value in words and, where the value can be checked, whether it is right
// and why not.
struct StructureField {
  std::string name;
  uint32_t offset = 0;
  uint32_t length = 0;
  std::vector<uint8_t> raw;
  std::string value;
  FieldCheck check = FieldCheck::kNone;
  std::string check_note;  // what was compared, or why it failed
};

// What a sector holds, decoded field by field; an empty name when nothing was recognised.
struct SectorStructure {
  std::string name;
  std::vector<StructureField> fields;

  bool Recognised() const { return !name.empty(); }
  bool AllChecksPass() const;
};

}  // namespace bootlens
