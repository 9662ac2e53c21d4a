// SPDX-License-Identifier: Apache-2.0
#include "sectorview/sector_structure.h"

#include <algorithm>

namespace bootlens {

// Puts check results into words and sums them up: only a failed field spoils a structure, so
// unchecked fields, or no fields at all, pass.
std::string FieldCheckText(FieldCheck check) {
  switch (check) {
    case FieldCheck::kOk:
      return "ok";
    case FieldCheck::kFailed:
      return "failed";
    case FieldCheck::kNone:
      break;
  }
  return "none";
}

bool SectorStructure::AllChecksPass() const {
  return std::none_of(fields.begin(), fields.end(),
                      [](const StructureField& f) { return f.check == FieldCheck::kFailed; });
}

}  // namespace bootlens
