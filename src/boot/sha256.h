// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace bootlens {

// The SHA-256 digest of `bytes` as 64 lower-case hex digits: what people search for to name
// boot code that no fingerprint knows.
std::string Sha256Hex(std::span<const uint8_t> bytes);

}  // namespace bootlens
