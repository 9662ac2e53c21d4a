// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>

namespace bootlens {

// A byte count in binary units with one decimal: "512 B", "1.5 KiB", "7.8 GiB".
std::string IecSize(uint64_t bytes);

}  // namespace bootlens
