// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>

#include "health/health_report.h"

namespace bootlens {

// The name an attribute id usually stands for across drive makers, in the customary
// underscore form; "Unknown_Attribute" for ids without a common meaning.
std::string SmartAttributeName(uint8_t id);

// How the raw value of an attribute id is read: power-on hours, a temperature or a count.
RawReading SmartRawReading(uint8_t id);

}  // namespace bootlens
