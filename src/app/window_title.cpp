// SPDX-License-Identifier: Apache-2.0
#include "app/window_title.h"

#include <cstdio>
#include <sstream>

#include "build_info.h"

namespace bootlens {

// Composes the window title from caption, version and build date; the one-argument overload passes
// this build's date to the other, which has BuildDateForTitle rewrite it.
std::string BuildDateForTitle(const std::string& build_date) {
  std::istringstream in(build_date);
  int year = 0;
  int month = 0;
  int day = 0;
  char slash1 = 0;
  char slash2 = 0;
  // Numbers may lack leading zeros: 2024/3/7 becomes 2024-03-07. The ranges also hold the result
  // to ten characters, which fit the buffer.
  if (!(in >> year >> slash1 >> month >> slash2 >> day) || slash1 != '/' || slash2 != '/' ||
      month < 1 || month > 12 || day < 1 || day > 31 || year < 0 || year > 9999) {
    return build_date;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

std::string WindowTitle(const std::string& caption, const std::string& build_date) {
  return caption + "  " + " - V " + build_info::kVersionText + "  " + BuildDateForTitle(build_date);
}

std::string WindowTitle(const std::string& caption) {
  return WindowTitle(caption, build_info::kBuildDate);
}

}  // namespace bootlens
