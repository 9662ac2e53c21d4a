// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace bootlens {

// A GUID as stored on disk: the first three groups little-endian, the last two as bytes.
struct Guid {
  std::array<uint8_t, 16> bytes{};

  bool IsZero() const;
  bool operator==(const Guid&) const = default;
};

Guid ReadGuid(const uint8_t* p);

// Canonical lower-case text, "c12a7328-f81f-11d2-ba4b-00a0c93ec93b".
std::string GuidText(const Guid& guid);

}  // namespace bootlens
