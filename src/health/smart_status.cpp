// SPDX-License-Identifier: Apache-2.0
#include "health/smart_status.h"

#include <algorithm>

namespace bootlens {

// Draws health findings from a drive's answers; both register bytes must match a known pair, or
// the verdict stays unknown.
HealthVerdict VerdictFromReturnStatus(uint8_t lba_mid, uint8_t lba_high) {
  if (lba_mid == 0x4F && lba_high == 0xC2)
    return HealthVerdict::kPassed;
  if (lba_mid == 0xF4 && lba_high == 0x2C)
    return HealthVerdict::kFailed;
  return HealthVerdict::kUnknown;
}

// An empty list gives false, and so does an attribute that failed only in the past.
bool AnyPrefailureFailingNow(const std::vector<AtaAttribute>& attributes) {
  return std::any_of(attributes.begin(), attributes.end(), [](const AtaAttribute& row) {
    return row.prefailure && row.state == AttributeState::kFailingNow;
  });
}

}  // namespace bootlens
