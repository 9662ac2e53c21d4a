// SPDX-License-Identifier: Apache-2.0
#include "diskmap/finding.h"

namespace bootlens {

// Names a severity in one lowercase word; a value outside the enum reads as "warning".
std::string SeverityText(Severity severity) {
  switch (severity) {
    case Severity::kInfo:
      return "info";
    case Severity::kWarning:
      return "warning";
    case Severity::kError:
      return "error";
  }
  return "warning";
}

}  // namespace bootlens
