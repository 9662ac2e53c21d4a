// SPDX-License-Identifier: Apache-2.0
#include "app/argument_scanner.h"

#include "diskio/disk_context.h"

#include <charconv>

namespace bootlens {

// Steps through the arguments with one cursor, which Value() also advances, so an option's value
// is not visited again as an argument. IsPath() dereferences current_, so Next() must have
// returned true first. The parsers below accept Value()'s optional result and return either a
// number or an error text.
bool ArgumentScanner::Next() {
  while (next_ < args_.size()) {
    current_ = &args_[next_++];
    // Only the first "--" is swallowed; a second one comes back as a path.
    if (!only_paths_ && *current_ == "--") {
      only_paths_ = true;
      continue;
    }
    return true;
  }
  return false;
}

bool ArgumentScanner::IsPath() const {
  return only_paths_ || current_->empty() || (*current_)[0] != '-' || *current_ == "-";
}

std::optional<std::string> ArgumentScanner::Value() {
  if (next_ >= args_.size())
    return std::nullopt;
  // Taken unexamined, even if it starts with '-' or is "--".
  return args_[next_++];
}

std::optional<int> ParseInt(const std::string& text) {
  int value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  auto [ptr, ec] = std::from_chars(begin, end, value);
  // "12x" stops before the end and is refused; so is "+5", as from_chars takes no plus sign.
  if (ec != std::errc() || ptr != end || text.empty())
    return std::nullopt;
  return value;
}

PartitionArgument ParsePartitionArgument(const std::optional<std::string>& text) {
  if (!text)
    return {std::nullopt, "--partition needs a partition number"};
  const auto number = ParseInt(*text);
  if (!number || *number < 1 || *number > 4)
    return {std::nullopt, "--partition takes a number from 1 to 4, not '" + *text + "'"};
  return {number, ""};
}

SectorSizeArgument ParseSectorSizeArgument(const std::optional<std::string>& text) {
  if (!text)
    return {std::nullopt, "--sector-size needs a size in bytes"};
  const auto number = ParseInt(*text);
  // The sign is tested before the cast, which would wrap -1 to 4294967295.
  if (!number || *number < 0 || !IsSupportedSectorSize(static_cast<uint32_t>(*number)))
    return {std::nullopt, "--sector-size takes 512 or 4096, not '" + *text + "'"};
  return {static_cast<uint32_t>(*number), ""};
}

}  // namespace bootlens
