// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace bootlens {

// What libblkid's superblock probe says of one byte range of a drive. type empty: nothing
// recognised. ambivalent: more than one file system signature and libblkid would not choose.
struct SuperblockAnswer {
  int open_error = 0;
  int probe_error = 0;
  bool ambivalent = false;
  std::string type;     // "ext4", "vfat", "swap", "crypto_LUKS", ...
  std::string version;  // "1.0", "FAT32", ...
  std::string label;
  std::string uuid;  // a UUID, or a volume serial for FAT, NTFS and exFAT
};

// Probes byte ranges of one drive for file system superblocks. The drive is opened read-only
// once, on the first probe, and libblkid borrows that descriptor for every range.
class SuperblockProber {
 public:
  explicit SuperblockProber(std::string location);
  ~SuperblockProber();
  SuperblockProber(const SuperblockProber&) = delete;
  SuperblockProber& operator=(const SuperblockProber&) = delete;

  // The `size` bytes at `offset`, telling libblkid the drive's logical sector size.
  SuperblockAnswer Probe(uint64_t offset, uint64_t size, uint32_t logical_sector_size);

 private:
  struct State;
  std::string location_;
  std::unique_ptr<State> state_;
};

}  // namespace bootlens
