// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diskmap/disk_map.h"
#include "scan/scan_result.h"

namespace bootlens {

// A volume the Files tab offers to open.
struct FilesVolume {
  std::string name;  // "p2" as the disk map numbers partitions, "find 3" as the Search tab does
  uint64_t start = 0;
  std::string text;  // the chooser's line: name, start, file system and size
};

// A file system that fills a disk without a table ("disk"), the partitions of `map` that
// hold a file system, in the map's order, the lost volumes the map found in its gaps ("lost
// N", numbered as the map lists them; one the search found too is offered as its find), then
// the finds of the last search of the same disk
// (`finds`, numbered from 1 as the Search tab numbers them).
// Swap space, encrypted and RAID or LVM members hold no files and are left out.
std::vector<FilesVolume> FilesVolumes(const DiskMap& map, const std::vector<ScanFind>& finds);

// A start sector typed in any form --sector takes ("2048", "0x800", "p1", "p4+2"), checked
// against the disk's end.
struct FilesStart {
  std::optional<uint64_t> lba;
  std::string error;  // why the text names no sector of this disk
};
FilesStart ParseFilesStart(const std::string& text, const DiskMap& map);

}  // namespace bootlens
