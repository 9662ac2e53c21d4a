// SPDX-License-Identifier: Apache-2.0
#include "diskio/whole_disk_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string_view>
#include <tuple>

#include "oscommon/sysfs.h"

namespace bootlens {
namespace {

// Lists the disks the kernel shows in sysfs and puts them in an order a person expects.
// ListWholeDisks reads the entries of the block directory, keeps those IsListedWholeDisk accepts,
// sorts them with KernelNameLess and only then turns them into /dev paths, so the filter and the
// sort both work on bare kernel names. The sort compares keys made by SortKey, which splits a name
// into text and number parts. Nothing is kept between calls, so each call sees the disks present
// at that moment.
constexpr std::string_view kExcludedPrefixes[] = {"ram", "zram", "dm-", "md", "sr", "fd"};

bool StartsWith(const std::string& s, std::string_view prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// One part of a name's sort key: a letter run compares as text, a number by value.
struct KeyPart {
  bool is_number = false;
  uint64_t number = 0;
  std::string text;

  // The kind is compared first, so where two names differ in kind at the same position, the text
  // part sorts before the number.
  auto Tie() const { return std::tie(is_number, number, text); }
};

// Families whose disks are told apart by letters (sda ... sdz, sdaa): the letters count as a
// number in bijective base 26, so sdz comes before sdaa.
constexpr std::string_view kLetterIndexedFamilies[] = {"xvd", "sd", "vd", "hd"};

std::optional<std::vector<KeyPart>> LetterIndexedKey(const std::string& name) {
  for (auto family : kLetterIndexedFamilies) {
    // A bare family name has no letters to count and falls through to the general key of SortKey.
    if (!StartsWith(name, family) || name.size() == family.size())
      continue;
    const std::string index = name.substr(family.size());
    if (!std::all_of(index.begin(), index.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
      continue;
    }
    // Letters count from 1, not 0, so that "a" and "aa" differ: sdz gives 26, sdaa gives 1 * 26 +
    // 1 = 27, sdab gives 28.
    uint64_t value = 0;
    for (char c : index)
      value = value * 26 + static_cast<uint64_t>(c - 'a' + 1);
    return std::vector<KeyPart>{{false, 0, std::string(family)}, {true, value, ""}};
  }
  return std::nullopt;
}

std::vector<KeyPart> SortKey(const std::string& name) {
  if (auto key = LetterIndexedKey(name))
    return *key;
  std::vector<KeyPart> key;
  for (char c : name) {
    const bool digit = std::isdigit(static_cast<unsigned char>(c)) != 0;
    // A new part starts wherever digits and other characters meet: nvme0n1 becomes "nvme", 0, "n",
    // 1.
    if (key.empty() || key.back().is_number != digit)
      key.push_back({digit, 0, ""});
    if (digit) {
      key.back().number = key.back().number * 10 + static_cast<uint64_t>(c - '0');
    } else {
      key.back().text.push_back(c);
    }
  }
  return key;
}

}  // namespace

bool KernelNameLess(const std::string& a, const std::string& b) {
  const auto ka = SortKey(a);
  const auto kb = SortKey(b);
  const bool less = std::lexicographical_compare(
      ka.begin(), ka.end(), kb.begin(), kb.end(),
      [](const KeyPart& x, const KeyPart& y) { return x.Tie() < y.Tie(); });
  const bool greater = std::lexicographical_compare(
      kb.begin(), kb.end(), ka.begin(), ka.end(),
      [](const KeyPart& x, const KeyPart& y) { return x.Tie() < y.Tie(); });
  // Different names can have equal keys, such as loop1 and loop01. Plain text order then decides,
  // so that two names are equivalent only when they are identical.
  return less || (!greater && a < b);
}

bool IsListedWholeDisk(const std::string& sys_block_dir, const std::string& name) {
  for (auto prefix : kExcludedPrefixes) {
    if (StartsWith(name, prefix))
      return false;
  }
  // The kernel shows backing_file only while the loop device is attached; a missing or an empty
  // one both leave the device out.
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
  // With the error code passed in, a directory that cannot be opened gives an empty list instead
  // of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(sys_block, ec)) {
    const std::string name = entry.path().filename().string();
    if (IsListedWholeDisk(sys_block, name))
      names.push_back(name);
  }
  // Directory iteration promises no order.
  std::sort(names.begin(), names.end(), KernelNameLess);
  std::vector<std::string> nodes;
  for (const auto& name : names)
    nodes.push_back("/dev/" + name);
  return nodes;
}

}  // namespace bootlens
