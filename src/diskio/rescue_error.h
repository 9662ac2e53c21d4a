// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

namespace bootlens {

// Why a rescue map calls a sector unreadable, carried where a read carries its errno: the
// sector was never copied by ddrescue, so the image holds zeros or old data there, not the
// disk's. The values lie above every errno, one per status of a ddrescue block.
constexpr int kNotRescuedBase = 0x10000;
constexpr int NotRescuedError(char status) {
  return kNotRescuedBase + static_cast<unsigned char>(status);
}

// The block status behind such an error, or nullopt for a real errno.
std::optional<char> NotRescuedStatus(int error_number);

// "not rescued (ddrescue: bad sector)", "not rescued (ddrescue: never tried)", ...
std::string NotRescuedText(char status);

}  // namespace bootlens
