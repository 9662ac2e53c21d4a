#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diskio/disk_context.h"
#include "scan/scan_result.h"
#include "scan/scanned_structure.h"

namespace bootlens {

// A partition that a table structure found by the search names.
struct TableNamedPartition {
  uint64_t start = 0;
  uint64_t sectors = 0;
  std::string source;    // "entry 1 of the extended boot record at 4094", ...
  uint8_t mbr_type = 0;  // MBR-style entries
  std::string gpt_type;  // GPT entries: the type GUID
  std::string name;      // GPT entries
  bool logical = false;
  uint64_t table_sector = 0;  // the sector holding the entry
};

// The table structures among the search's finds, read: what partitions they name and a row
// for each to list.
struct FoundTables {
  std::vector<TableNamedPartition> partitions;
  std::vector<ScanTable> rows;
  uint64_t rows_not_listed = 0;
  bool gpt_seen = false;  // a GPT header with its array intact
};

// Reads the entry arrays of the GPT headers that lie at their own LBA (a few at most) and
// takes the logical partitions of the extended boot records. MBR-like sectors other than
// sector 0 are listed, not followed: they are mostly images stored in a file system.
FoundTables ReadFoundTables(const DiskContext& disk,
                            const std::vector<ScannedStructure>& structures);

}  // namespace bootlens
