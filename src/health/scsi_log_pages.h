// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>

#include "health/health_report.h"

namespace bootlens {

namespace scsi_log_page {
constexpr uint8_t kTemperature = 0x0D;
constexpr uint8_t kInformationalExceptions = 0x2F;
}  // namespace scsi_log_page

// The temperature page (0Dh): parameter 0000h the current, 0001h the reference temperature.
// The informational exceptions page (2Fh): parameter 0000h with the ASC/ASCQ of the latest
// exception (00h/00h: none) and the most recent temperature. Both fill what they find in
// `health`; pages of any length are read within their bytes, and pages that turn out to be
// another page are ignored.
void DecodeTemperaturePage(std::span<const uint8_t> page, ScsiHealth& health);
void DecodeInformationalExceptionsPage(std::span<const uint8_t> page, ScsiHealth& health);

}  // namespace bootlens
