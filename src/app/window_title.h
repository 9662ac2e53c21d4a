// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace bootlens {

// "<caption>  - V <version>  yyyy-mm-dd", from the build's date written as YYYY/MM/DD.
std::string WindowTitle(const std::string& caption, const std::string& build_date);

// The same with this build's date.
std::string WindowTitle(const std::string& caption);

// A YYYY/MM/DD date rewritten as yyyy-mm-dd with two-digit month and day; the text unchanged
// when it is no such date.
std::string BuildDateForTitle(const std::string& build_date);

}  // namespace bootlens
