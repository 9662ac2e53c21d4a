// SPDX-License-Identifier: Apache-2.0
#include "files/file_entry_text.h"

#include <ctime>
#include <optional>

#include "diskio/rescue_error.h"
#include "diskio/system_error.h"

namespace bootlens {
namespace {

// Past this many runs a damage text says "..." instead of listing them.
constexpr size_t kRunsNamed = 8;

}  // namespace

std::string UtcTimeText(int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // gmtime_r() fails when the year does not fit an int.
  if (gmtime_r(&time, &parts) == nullptr)
    return "-";
  // Holds the longest result: a year of up to 11 characters, 15 for the rest and the closing zero
  // make 27.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

std::string UnreadableSectorText(const DiskContext& disk, uint64_t lba, int error_number) {
  // An error number that carries a rescue status is worded by that status, the others as errno
  // values.
  const std::optional<char> status = NotRescuedStatus(error_number);
  return "sector " + std::to_string(lba) + " of " + disk.location + ": " +
         (status ? NotRescuedText(*status) : ErrnoText(error_number));
}

std::string FileDamageText(const DiskContext& disk, const FileEntry& entry) {
  if (!entry.Damaged())
    return "";
  // front() needs a run in the list, so the Damaged() test has to come first.
  const UnreadableRange& first = entry.unreadable.front();
  const uint64_t count = entry.UnreadableSectorCount();
  // One run of two sectors, such as 4100-4101, already counts as several; a lone sector is named
  // once, without the list.
  const bool several = entry.unreadable.size() > 1 || first.Count() > 1;
  std::string text = entry.path + ": " + std::to_string(count) + " unreadable sector" +
                     (count == 1 ? "" : "s") + ": " + (several ? "first " : "") +
                     UnreadableSectorText(disk, first.first, first.error_number);
  if (several) {
    text += " (sectors";
    for (size_t i = 0; i < entry.unreadable.size() && i < kRunsNamed; ++i) {
      const UnreadableRange& range = entry.unreadable[i];
      text += " " + std::to_string(range.first);
      if (range.last != range.first)
        text += "-" + std::to_string(range.last);
    }
    text += entry.unreadable.size() > kRunsNamed ? " ...)" : ")";
  }
  return text;
}

}  // namespace bootlens
