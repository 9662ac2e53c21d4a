// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "health/health_report.h"

namespace bootlens {

// What the S.M.A.R.T. data sector says the drive can do besides attributes.
struct SmartCapabilities {
  bool self_test = false;      // byte 367 bit 4
  bool error_logging = false;  // byte 370 bit 0
};

// The attribute rows of a SMART READ DATA sector, matched with the thresholds of a READ
// THRESHOLDS sector (pass an empty span when it could not be read). Both may have any
// length: only entries that lie wholly inside the bytes count. Slots with id 0 are unused.
std::vector<AtaAttribute> DecodeSmartAttributes(std::span<const uint8_t> data,
                                                std::span<const uint8_t> thresholds);

// Whether a 512-byte S.M.A.R.T. sector sums to zero (its last byte is the checksum). A
// shorter sector never does.
bool SmartChecksumOk(std::span<const uint8_t> sector);

SmartCapabilities DecodeSmartCapabilities(std::span<const uint8_t> data);

// The raw value as it reads: hours, "31 °C (min 20, max 45)" or a plain count.
std::string RawValueText(RawReading reading, const std::array<uint8_t, 6>& raw);

}  // namespace bootlens
