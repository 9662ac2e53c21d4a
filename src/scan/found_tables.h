// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diskio/disk_context.h"
#include "scan/scan_result.h"
#include "scan/scanned_structure.h"

namespace bootlens {

// The kind of table structure whose entry names a partition, in the order a proposal trusts
// them when two name the same start: a GPT, the MBR of sector 0, an extended boot record.
enum class NamingTable : uint8_t { kGpt, kMbr, kEbr };

// A partition that a table structure found by the search names.
struct TableNamedPartition {
  uint64_t start = 0;
  uint64_t sectors = 0;
  std::string source;  // "entry 1 of the extended boot record at 4094", ...
  NamingTable table = NamingTable::kEbr;
  uint8_t mbr_type = 0;  // MBR-style entries
  bool bootable = false;
  std::string gpt_type;     // GPT entries: the type GUID
  std::string name;         // GPT entries
  std::string unique_guid;  // GPT entries
  uint64_t attributes = 0;  // GPT entries
  bool logical = false;
  uint64_t table_sector = 0;  // the sector holding the entry
  // Empty when the table is good evidence for the partition on its own, so that it is kept
  // without a volume in it; else why it is not ("not linked from the extended partition's
  // chain: a leftover").
  std::string doubt;
};

// The extended partition that sector 0's MBR names.
struct ExtendedExtent {
  uint64_t start = 0;
  uint64_t sectors = 0;
  uint8_t type = 0x05;
};

// The table structures among the search's finds, read: what partitions they name and a row
// for each to list.
struct FoundTables {
  std::vector<TableNamedPartition> partitions;
  std::vector<ScanTable> rows;
  uint64_t rows_not_listed = 0;
  bool gpt_seen = false;        // a GPT header with its array intact
  bool mbr_seen = false;        // sector 0 holds an MBR with entries other than EEh
  bool protective_mbr = false;  // sector 0 holds a GPT's protective entry (EEh)
  bool gpt_leftover = false;    // a GPT seen, but sector 0 holds an MBR of another layout
  std::optional<ExtendedExtent> extended;
  std::string disk_guid;       // of the first GPT read intact, upper case as sfdisk writes it
  std::string disk_signature;  // of sector 0's MBR: "0x5eed0001"
};

// Reads the entry arrays of the GPT headers that lie at their own LBA (a few at most), the
// entries of sector 0's MBR, and the logical partitions of the extended boot records. An
// extended boot record is trusted on its own when it belongs to the chain of the MBR's extended
// partition, or the chain is broken, or no MBR survives; a GPT makes them leftovers, and an MBR
// without a protective entry makes a GPT one. MBR-like
// sectors other than sector 0 are listed, not followed: they are mostly images stored in a
// file system.
FoundTables ReadFoundTables(const DiskContext& disk,
                            const std::vector<ScannedStructure>& structures);

}  // namespace bootlens
