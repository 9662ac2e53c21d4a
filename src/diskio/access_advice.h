// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace bootlens {

// One sentence on what would give access to `path` after an open or read failed with
// `error_number`, or empty when the failure is not about rights: as a user, the node's group
// (e.g. "disk") or root; as root refused with EPERM, that the system itself locks the device.
std::string AccessAdvice(const std::string& path, int error_number);

}  // namespace bootlens
