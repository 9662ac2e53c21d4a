// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <string>

namespace bootlens {

// Text of the analysis (UTF-8, as decoded from the disk or formatted) for a widget.
inline QString ToQString(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace bootlens
