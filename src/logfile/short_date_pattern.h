// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace bootlens {

// Short date patterns in the regional-settings notation: d, dd (day), ddd, dddd (day name),
// M, MM (month), MMM, MMMM (month name), y, yy (two-digit year), yyyy (year); text in single
// quotes is literal; every other character stands for itself.

// The pattern of a C library date format such as nl_langinfo(D_FMT) gives ("%d.%m.%Y" ->
// "dd.MM.yyyy", "%m/%d/%y" -> "MM/dd/yy"). Conversions without a date meaning are dropped.
std::string ShortDatePatternFromStrftime(std::string_view c_format);

// The short date pattern of the process's LC_TIME locale.
std::string LocaleShortDatePattern();

// The date of `time` in `pattern`; day and month names come from the LC_TIME locale.
std::string FormatShortDate(std::string_view pattern, const std::tm& time);

}  // namespace bootlens
