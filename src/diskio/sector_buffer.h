// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace bootlens {

constexpr size_t kSectorBytes = 512;

// One sector image, offsets 0 to 511.
using SectorBuffer = std::array<uint8_t, kSectorBytes>;

}  // namespace bootlens
