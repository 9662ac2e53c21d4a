// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace bootlens::test {

// Volumes filled by the file systems' own tools with one tree of files, for the file level.

// What the tree holds: path in the volume -> kind ("file", "dir") and size.
struct TreeEntry {
  std::string kind;
  uint64_t size = 0;
  bool operator==(const TreeEntry&) const = default;
};
using TreeEntries = std::map<std::string, TreeEntry>;

// The modification time every file of the tree gets: 2021-03-04 05:06:08 UTC (even, for FAT).
constexpr int64_t kTreeTime = 1614834368;
inline constexpr const char* kTreeTimeText = "2021-03-04 05:06:08";

// The content of the file each volume holds and then deletes (/deleted.txt).
inline constexpr const char* kDeletedContent = "this file was deleted but its clusters remain\n";

// Writes the tree under `root`: a Unicode name, a long one, an empty file, a 3 MiB file
// (/big.bin), a directory of 300 files (/many), a nested path (/a/b/c/deep.txt).
TreeEntries WriteTree(const std::filesystem::path& root);

// Makes `image` a volume of `type` ("FAT32", "ext4", "NTFS", "exFAT") holding the tree at
// `tree`, and a deleted /deleted.txt where the tools can delete (not ext4). Returns why it
// cannot be made here (FUSE or loop devices missing), empty when made; a tool that fails
// otherwise fails the test.
std::string MakeVolume(const std::string& type, const std::filesystem::path& image,
                       const std::filesystem::path& tree);

}  // namespace bootlens::test
