// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <vector>

#include "health/health_report.h"

namespace bootlens {

// The verdict of S.M.A.R.T. RETURN STATUS from the LBA mid/high registers it answers with:
// 4Fh/C2h passed, F4h/2Ch a threshold is exceeded; anything else tells nothing.
HealthVerdict VerdictFromReturnStatus(uint8_t lba_mid, uint8_t lba_high);

// Whether a pre-failure attribute is at or below its threshold now.
bool AnyPrefailureFailingNow(const std::vector<AtaAttribute>& attributes);

}  // namespace bootlens
