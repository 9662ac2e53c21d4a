// SPDX-License-Identifier: Apache-2.0
#include "oscommon/sysfs.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <charconv>
#include <fstream>

namespace bootlens {
namespace {

// Finds and reads device attributes below a sysfs root that is kept in one process-wide string.
// SysfsBlockDirectory builds a directory path under that root from a device node's numbers;
// ReadSysfsText and ReadSysfsNumber take complete paths and do not add the root themselves.
std::string& RootSetting() {
  static std::string root = "/sys";
  return root;
}

}  // namespace

std::string SysfsRoot() {
  return RootSetting();
}

void SetSysfsRootForTesting(std::string root) {
  RootSetting() = std::move(root);
}

std::string SysfsBlockDirectory(const std::string& node) {
  // stat follows symbolic links, so a link to a device node yields the numbers of the device
  // itself.
  struct stat st {};
  if (stat(node.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
    return "";
  // /sys/dev/block/MAJOR:MINOR links to the device's directory whatever the node is called.
  return SysfsRoot() + "/dev/block/" + std::to_string(major(st.st_rdev)) + ":" +
         std::to_string(minor(st.st_rdev));
}

std::optional<std::string> ReadSysfsText(const std::string& path) {
  std::ifstream in(path);
  if (!in)
    return std::nullopt;
  std::string line;
  // A file that opens but yields no line gives an empty string, not nullopt; ReadSysfsNumber then
  // finds no digits in it and returns nullopt.
  if (!std::getline(in, line))
    return std::string();
  return line;
}

std::optional<uint64_t> ReadSysfsNumber(const std::string& path) {
  auto text = ReadSysfsText(path);
  if (!text)
    return std::nullopt;
  uint64_t value = 0;
  const char* begin = text->data();
  const char* end = begin + text->size();
  while (begin < end && *begin == ' ')
    ++begin;
  // Parsing stops at the first character that is no digit, so " 512 kB" gives 512. A sign, a
  // missing number or a value beyond 64 bits gives nullopt.
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr == begin)
    return std::nullopt;
  return value;
}

}  // namespace bootlens
