// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "logfile/log_lines.h"
#include "text/message_sink.h"

namespace bootlens {

// Where and when a log is written. The defaults are the process's: the current directory, the
// system clock in local time and the short date pattern of the LC_TIME locale.
struct LogFileSettings {
  std::filesystem::path directory = ".";
  std::function<std::tm()> local_time;
  std::optional<std::string> short_date_pattern;
};

struct LogFileOutcome {
  bool written = false;
  std::string file_name;  // without the directory
};

// Writes the log of the panes (ForEachLogLine), each line followed by CR LF and no byte-order
// mark, under its dated name (LogFileName), replacing a
// file of that name only once the new one is complete, and shows "LOG-File created !". When
// the file cannot be written the message box names it and the reason, and nothing is left
// half-written.
LogFileOutcome WriteLogFile(const std::string& comment, const LogPanes& panes,
                            int32_t partition_one_size_mib, const MessageSink& message_box,
                            const LogFileSettings& settings = {});

}  // namespace bootlens
