// SPDX-License-Identifier: Apache-2.0
#include "logfile/log_file_name.h"

#include <algorithm>
#include <array>

#include "logfile/short_date_pattern.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Composes a log file name from a partition size, a date and a time; dots separate the time's
// parts, and eight characters plus the terminator fit the buffer.
std::string ClockTime(const std::tm& local_time) {
  std::array<char, 16> text{};
  const size_t length = std::strftime(text.data(), text.size(), "%H.%M.%S", &local_time);
  return std::string(text.data(), length);
}

}  // namespace

std::string LogFileName(uint32_t partition_one_size_mib, std::string_view short_date_pattern,
                        const std::tm& local_time) {
  std::string date = FormatShortDate(short_date_pattern, local_time);
  // A date separator "/" would make the name a path.
  std::replace(date.begin(), date.end(), '/', '-');
  // The date is joined only after its slashes are replaced, so 12/14/26 enters the name as
  // 12-14-26.
  return Dec(partition_one_size_mib) + " MB Date" + date + " Time " + ClockTime(local_time) +
         ".txt";
}

}  // namespace bootlens
