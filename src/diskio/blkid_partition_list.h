// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bootlens {

// One partition as libblkid reports it. Sectors are 512-byte units whatever the drive's own
// sector size; `type` is the MBR type byte and `flags` the entry's boot flag byte.
struct BlkidPartition {
  int partno = 0;
  uint64_t start = 0;
  uint64_t size = 0;
  uint8_t type = 0;
  uint64_t flags = 0;
  bool extended = false;
  bool logical = false;
};

// The partition table libblkid found at the root of a drive: its kind ("dos", "gpt", ...,
// empty when there is none), its id text (the disk signature in hex for "dos") and its
// partitions in libblkid's order. Partitions of tables nested inside a partition (BSD or
// Solaris labels in an MBR slot) are left out: they are no entries of the root table.
struct BlkidPartitionTable {
  std::string type;
  std::string id;
  std::vector<BlkidPartition> partitions;
};

// The outcome of asking libblkid for a drive's partition list. open_error is the errno of
// opening the location; probe_error that of the probe itself, after the open succeeded.
struct BlkidPartitionAnswer {
  int open_error = 0;
  int probe_error = 0;
  BlkidPartitionTable table;
};

// Opens `location` (a block device node or an image file) read-only and asks libblkid for its
// partition table, its sectors taken to be `sector_size` bytes (0: libblkid's own choice). The
// Linux counterpart of the drive-layout request: libblkid is the parser behind udev's
// partition properties and lsblk.
BlkidPartitionAnswer ProbeBlkidPartitions(const std::string& location, uint32_t sector_size = 0);

}  // namespace bootlens
