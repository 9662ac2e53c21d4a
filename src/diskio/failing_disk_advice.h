// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace bootlens {

// The one line said wherever a device shows unreadable sectors: every further read of a
// failing disk may be its last, so image it once and work on the image.
std::string FailingDiskAdvice(const std::string& device);

}  // namespace bootlens
