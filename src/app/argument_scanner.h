// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bootlens {

// Walks a program's arguments as both front ends read them: an argument that starts with '-'
// is an option, except "-" itself; "--" ends the options; everything else is a path.
class ArgumentScanner {
 public:
  explicit ArgumentScanner(const std::vector<std::string>& args) : args_(args) {}

  // Moves to the next argument (skipping the "--" that ends the options); false at the end.
  bool Next();

  const std::string& Current() const { return *current_; }
  bool IsPath() const;

  // The argument after the current option, taken as its value; nullopt when there is none.
  std::optional<std::string> Value();

 private:
  const std::vector<std::string>& args_;
  size_t next_ = 0;
  bool only_paths_ = false;
  const std::string* current_ = nullptr;
};

// A whole argument as a decimal number; nullopt for anything else.
std::optional<int> ParseInt(const std::string& text);

// The value of a --partition option: a primary partition number 1 to 4, or the one-line
// reason it is none.
struct PartitionArgument {
  std::optional<int> number;
  std::string error;
};
PartitionArgument ParsePartitionArgument(const std::optional<std::string>& text);

// The value of a --sector-size option: 512 or 4096, or the one-line reason it is neither.
struct SectorSizeArgument {
  std::optional<uint32_t> bytes;
  std::string error;
};
SectorSizeArgument ParseSectorSizeArgument(const std::optional<std::string>& text);

}  // namespace bootlens
