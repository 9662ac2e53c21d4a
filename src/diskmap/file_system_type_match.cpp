// SPDX-License-Identifier: Apache-2.0
#include "diskmap/file_system_type_match.h"

#include <algorithm>
#include <map>
#include <vector>

namespace bootlens {
namespace {

using Allowed = std::vector<std::string>;

// Maps an MBR type byte to the libblkid names that fit it. The entries 11h to 1Eh are the hidden
// forms of the types 10h lower, so both need the same list. The map is built on the first call and
// shared after that.
const std::map<uint8_t, Allowed>& MbrTypes() {
  static const Allowed fat = {"vfat", "msdos"};
  static const Allowed windows = {"ntfs", "exfat"};  // 07h also carries exFAT
  static const std::map<uint8_t, Allowed> types = {
      {0x01, fat},
      {0x04, fat},
      {0x06, fat},
      {0x0B, fat},
      {0x0C, fat},
      {0x0E, fat},
      {0x11, fat},
      {0x14, fat},
      {0x16, fat},
      {0x1B, fat},
      {0x1C, fat},
      {0x1E, fat},
      {0xEF, fat},
      {0x07, windows},
      {0x17, windows},
      {0x82, {"swap"}},
      {0x8E, {"LVM2_member"}},
      {0xFD, {"linux_raid_member"}},
  };
  return types;
}

// Keys are compared as exact text, so the entry's GUID must arrive in lowercase. An empty list
// refuses every file system, while a missing key accepts every one.
const std::map<std::string, Allowed>& GptTypes() {
  static const std::map<std::string, Allowed> types = {
      {"c12a7328-f81f-11d2-ba4b-00a0c93ec93b", {"vfat", "msdos"}},
      {"0657fd6d-a4ab-43c4-84e5-0933c84b4f4f", {"swap"}},
      {"e6d6d379-f507-44c2-a23c-238f2a3df928", {"LVM2_member"}},
      {"a19d880f-05fc-4d3b-a006-743f0f84911e", {"linux_raid_member"}},
      {"ca7d7ccb-63ed-4c53-861c-1742536059cc", {"crypto_LUKS"}},
      {"e3c9e316-0b5c-4db8-817d-f92df00215ae", {}},  // Microsoft reserved holds none
  };
  return types;
}

bool Listed(const Allowed& allowed, const std::string& fs_type) {
  return std::find(allowed.begin(), allowed.end(), fs_type) != allowed.end();
}

}  // namespace

// An MBR type 83h is not in the table, so ext4 or anything else fits; 07h is, so "vfat" does not
// fit. An empty fs_type fails under a listed type.
bool FileSystemFitsType(const MapPartition& partition, const std::string& fs_type) {
  if (partition.scheme == PartitionScheme::kGpt) {
    const auto found = GptTypes().find(partition.type);
    return found == GptTypes().end() || Listed(found->second, fs_type);
  }
  const auto found = MbrTypes().find(partition.mbr_type);
  return found == MbrTypes().end() || Listed(found->second, fs_type);
}

}  // namespace bootlens
