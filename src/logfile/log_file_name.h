// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace bootlens {

// The log file's name: the size of partition 1 in MiB, " MB Date", the date in the short date
// pattern with every "/" written as "-", " Time ", the time as HH.MM.SS on the 24-hour
// clock and ".txt"; for example "953 MB Date12-14-26 Time 16.28.05.txt".
std::string LogFileName(uint32_t partition_one_size_mib, std::string_view short_date_pattern,
                        const std::tm& local_time);

}  // namespace bootlens
