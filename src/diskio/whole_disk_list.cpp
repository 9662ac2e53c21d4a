#include "diskio/whole_disk_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <tuple>

#include "diskio/sysfs.h"

namespace bootlens {
namespace {

constexpr std::string_view kExcludedPrefixes[] = {"ram", "zram", "dm-", "md", "sr", "fd"};

bool StartsWith(const std::string& s, std::string_view prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// Splits a name into runs of digits and non-digits.
std::vector<std::string> Runs(const std::string& name) {
  std::vector<std::string> runs;
  for (char c : name) {
    const bool digit = std::isdigit(static_cast<unsigned char>(c)) != 0;
    if (runs.empty() || (std::isdigit(static_cast<unsigned char>(runs.back()[0])) != 0) != digit) {
      runs.emplace_back();
    }
    runs.back().push_back(c);
  }
  return runs;
}

bool RunLess(const std::string& a, const std::string& b) {
  const bool a_digit = std::isdigit(static_cast<unsigned char>(a[0])) != 0;
  const bool b_digit = std::isdigit(static_cast<unsigned char>(b[0])) != 0;
  if (a_digit && b_digit) {
    const auto a_trim = a.find_first_not_of('0');
    const auto b_trim = b.find_first_not_of('0');
    const std::string_view av =
        a_trim == std::string::npos ? "" : std::string_view(a).substr(a_trim);
    const std::string_view bv =
        b_trim == std::string::npos ? "" : std::string_view(b).substr(b_trim);
    return std::make_tuple(av.size(), av) < std::make_tuple(bv.size(), bv);
  }
  if (a_digit != b_digit)
    return a_digit;
  return std::make_tuple(a.size(), a) < std::make_tuple(b.size(), b);
}

}  // namespace

bool KernelNameLess(const std::string& a, const std::string& b) {
  const auto ra = Runs(a);
  const auto rb = Runs(b);
  for (size_t i = 0; i < ra.size() && i < rb.size(); ++i) {
    if (RunLess(ra[i], rb[i]))
      return true;
    if (RunLess(rb[i], ra[i]))
      return false;
  }
  if (ra.size() != rb.size())
    return ra.size() < rb.size();
  return a < b;
}

bool IsListedWholeDisk(const std::string& sys_block_dir, const std::string& name) {
  for (auto prefix : kExcludedPrefixes) {
    if (StartsWith(name, prefix))
      return false;
  }
  if (StartsWith(name, "loop")) {
    auto backing = ReadSysfsText(sys_block_dir + "/" + name + "/loop/backing_file");
    return backing.has_value() && !backing->empty();
  }
  return true;
}

std::vector<std::string> ListWholeDisks() {
  const std::string sys_block = SysfsRoot() + "/block";
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(sys_block, ec)) {
    const std::string name = entry.path().filename().string();
    if (IsListedWholeDisk(sys_block, name))
      names.push_back(name);
  }
  std::sort(names.begin(), names.end(), KernelNameLess);
  std::vector<std::string> nodes;
  for (const auto& name : names)
    nodes.push_back("/dev/" + name);
  return nodes;
}

}  // namespace bootlens
