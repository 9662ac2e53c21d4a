// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace bootlens {

// Why libblkid could not be loaded, in the loader's words ("libblkid.so.1: cannot open shared
// object file: No such file or directory", or the function it lacks); empty when it loaded.
// Probes report the failure as ELIBACC.
std::string BlkidLoadFailure();

}  // namespace bootlens
