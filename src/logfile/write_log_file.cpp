// SPDX-License-Identifier: Apache-2.0
#include "logfile/write_log_file.h"

#include "diskio/system_error.h"
#include "logfile/log_file_name.h"
#include "logfile/replace_file.h"
#include "logfile/short_date_pattern.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Builds the whole log in memory, writes it under a dated name and reports how that went.
// WriteLogFile takes the time and the date pattern from the settings or, where they are unset,
// from the system, derives the file name from them and gathers the lines of ForEachLogLine into
// one string for a single ReplaceFileWith call. An error number from that call goes through
// FailureText into the message box.
std::tm SystemLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

std::string FailureText(const std::filesystem::path& target, int error_number) {
  // This overload reports a failure through the error code instead of throwing, and returns an
  // empty path; the target is then shown as it was given.
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(target, ignored);
  const std::filesystem::path shown = absolute.empty() ? target : absolute.lexically_normal();
  const int32_t code = SystemErrorFromErrno(error_number);
  return "LOG-File not created !\n" + shown.string() + "\n" + SystemErrorText(code) + "   " +
         Dec(code);
}

}  // namespace

LogFileOutcome WriteLogFile(const std::string& comment, const LogPanes& panes,
                            int32_t partition_one_size_mib, const MessageSink& message_box,
                            const LogFileSettings& settings) {
  const std::tm now = settings.local_time ? settings.local_time() : SystemLocalTime();
  const std::string pattern =
      settings.short_date_pattern ? *settings.short_date_pattern : LocaleShortDatePattern();
  LogFileOutcome outcome;
  outcome.file_name = LogFileName(static_cast<uint32_t>(partition_one_size_mib), pattern, now);
  const std::filesystem::path target = settings.directory / outcome.file_name;

  // The file's bytes straight from the panes; its lines end in CR LF whatever the system's own
  // line end.
  std::string bytes;
  ForEachLogLine(comment, panes, [&bytes](std::string&& line) {
    bytes += line;
    bytes += "\r\n";
  });
  const int error = ReplaceFileWith(target, bytes);
  if (error != 0) {
    // The message box may be unset; the outcome is then the only report. On failure it still
    // carries the file name, with `written` left false.
    if (message_box)
      message_box(FailureText(target, error));
    return outcome;
  }
  outcome.written = true;
  if (message_box)
    message_box("LOG-File created !");
  return outcome;
}

}  // namespace bootlens
