// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bootlens {

// A name from a file system as a name this system can hold: '/' becomes '_', "." and ".."
// get a '_' in front, an empty name becomes "_", and one past 255 bytes is cut at a character
// boundary.
std::string SafeFileName(const std::string& name);

// "report (1).txt": the n-th numbered variant of a name that is taken.
std::string NumberedName(const std::string& name, int number);

// The copy's side of the tree: the file system's directories as directories under the
// destination, created as they are first needed. Nothing that exists is ever replaced: a
// file whose name is taken gets a number. Every change of a name is told to `notice`.
class DestinationTree {
 public:
  DestinationTree(std::string root, std::function<void(const std::string&)> notice);

  // The directory standing for the file system's directory `path` (absolute), created with
  // its parents where missing; nullopt (and a notice) when it cannot be.
  std::optional<std::string> Directory(const std::string& path);

  struct NewFile {
    int fd = -1;
    std::string path;
    int error_number = 0;  // when fd is -1
  };
  // Creates the file standing for the file system's `path`, under a name not yet taken.
  NewFile CreateFile(const std::string& path);

  // Directories get their times last: writing into one changes its own.
  void KeepDirectoryTime(const std::string& path, int64_t modified);
  void ApplyDirectoryTimes();

 private:
  std::string root_;
  std::function<void(const std::string&)> notice_;
  std::map<std::string, std::string> directories_;  // file system path -> destination path
  std::map<std::string, std::string> created_;      // destination path -> file system path
  std::vector<std::pair<std::string, int64_t>> directory_times_;
};

// Splits "/a/b/c" into "/a/b" and "c" ("/" and "c" for "/c").
std::pair<std::string, std::string> SplitPath(const std::string& path);

}  // namespace bootlens
