// SPDX-License-Identifier: Apache-2.0
#include "diskio/rescue_error.h"

#include "diskio/rescue_map.h"

namespace bootlens {

std::optional<char> NotRescuedStatus(int error_number) {
  for (const char status : {'-', '/', '*', '?'}) {
    if (error_number == NotRescuedError(status))
      return status;
  }
  return std::nullopt;
}

std::string NotRescuedText(char status) {
  return "not rescued (ddrescue: " + RescueStatusText(status) + ")";
}

}  // namespace bootlens
