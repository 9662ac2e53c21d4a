// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace bootlens {

// The two fixed tables of partition type names, indexed by type code 00h..FFh.
const std::array<std::string, 256>& PartitionTypeShortNames();
const std::array<std::string, 256>& PartitionTypeLongNames();

inline const std::string& ShortTypeName(uint8_t code) {
  return PartitionTypeShortNames()[code];
}
inline const std::string& LongTypeName(uint8_t code) {
  return PartitionTypeLongNames()[code];
}

}  // namespace bootlens
