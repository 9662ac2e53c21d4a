// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diskmap/disk_map.h"

namespace bootlens {

// A structure the disk map found: the address the go-to box takes for it ("mbr", "p2",
// "p4+2", "ebr3"; a number where nothing names it), its sector, and the structure expected
// there.
struct SectorBookmark {
  std::string name;
  uint64_t lba = 0;
  std::string structure;  // as RecogniseSector names it: "FAT32 boot sector", "EBR", ...
};

// Every structure of the map, in order of sector: the MBR, the GPT headers and arrays, the
// extended boot records, each partition's boot sector or superblock, and the FAT32 FSInfo
// sectors and boot-sector backups the file systems name.
std::vector<SectorBookmark> SectorBookmarks(const DiskMap& map);

// "p2  FAT32 boot sector  (2048)".
std::string BookmarkText(const SectorBookmark& bookmark);

}  // namespace bootlens
