// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace bootlens {

// Whether `bytes` holds `expected` at `offset` (false when it does not fit).
bool HoldsAt(std::span<const uint8_t> bytes, size_t offset, std::string_view expected);

// Whether `text` occurs anywhere in `bytes`.
bool Contains(std::span<const uint8_t> bytes, std::string_view text);

}  // namespace bootlens
