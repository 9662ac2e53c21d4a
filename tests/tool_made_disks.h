// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bootlens::test {

// Disks partitioned by the system's own tools, to hold the tool's view against ours.

// A fresh image of `mib` MiB at `path`, partitioned by sfdisk with `script`. A failing sfdisk
// fails the test with its words. Returns `path`.
std::filesystem::path SfdiskImage(const std::filesystem::path& path, int mib,
                                  const std::string& script);

// Formats `sectors` 512-byte sectors from `start` of the image with `mkfs`, a shell command
// run on a file of the partition's size whose path follows it: the file system is made in that
// file and copied into the image (no loop device, no root). A failing tool fails the test.
void FormatPartition(const std::filesystem::path& image, uint64_t start, uint64_t sectors,
                     const std::string& mkfs, uint32_t sector_size = 512);

// The sfdisk script of a disk of logical partitions that both layout views are compared on,
// for an image of 64 MiB: disk signature 12345678h; 1 Linux of 8 MiB, 2 an extended partition
// (05h) over the rest holding 5 NTFS of 4 MiB, 6 FAT32 (LBA) of 8 MiB and 7 Linux to the end.
inline constexpr const char* kSfdiskLogicalsScript =
    "label: dos\nlabel-id: 0x12345678\n,8M,83\n,,E\n,4M,7\n,8M,c\n,,83\n";

// That disk's bytes, made once per test run: its extended boot records lie at 18432
// (partition 5), 28672 (6) and 47104 (7); the extended partition runs to the last sector 131071.
const std::vector<uint8_t>& SfdiskLogicalsDiskBytes();

}  // namespace bootlens::test
