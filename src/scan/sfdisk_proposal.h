// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "diskmap/disk_map.h"
#include "scan/found_tables.h"
#include "scan/scan_result.h"

namespace bootlens {

// What the search learnt of the disk's table as a whole, beyond the finds.
struct ProposalFacts {
  bool gpt_seen = false;                   // an intact GPT
  bool mbr_seen = false;                   // sector 0 holds an MBR with entries
  bool protective_mbr = false;             // sector 0 holds a GPT's protective entry
  std::optional<ExtendedExtent> extended;  // the MBR's extended partition
  std::string disk_guid;                   // an intact GPT's, for a GPT proposal
  std::string disk_signature;              // an intact MBR's ("0x5eed0001"), for an MBR proposal
  TableKind live_table = TableKind::kUnknown;
  uint32_t sector_size = 512;
  uint64_t disk_sectors = 0;
};

// A partition table that would hold the finds, as an sfdisk script for the user to review and
// apply with other tools, and notes on what it changed or left out to fit the disk.
struct SfdiskProposal {
  std::string label;  // "dos" or "gpt"
  std::string script;
  std::vector<std::string> notes;
};

// GPT when the search met an intact GPT or a protective MBR, the live table is one, a find
// lies past what an MBR can address, or more than four finds are not logical partitions and
// no MBR survives; else an MBR, with the extended partition the MBR names, or one around the
// logical finds. Types, names and flags come from the tables that name the finds, else from
// their file systems. Nothing ends past what the disk can hold: a partition cut by the disk's
// end ends there, one that starts past it is left out, each with a note.
SfdiskProposal ProposeSfdiskScript(const std::vector<ScanFind>& found, const ProposalFacts& facts);

// The MBR type byte and GPT type GUID that suit a find: its table's, else its file system's.
std::string MbrTypeForFileSystem(const ScanFind& find);
std::string GptTypeForFileSystem(const ScanFind& find);

// GPT attribute bits as sfdisk writes them: "RequiredPartition GUID:63".
std::string SfdiskAttributes(uint64_t attributes);

}  // namespace bootlens
