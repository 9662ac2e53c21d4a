#pragma once

#include <string>
#include <vector>

#include "diskmap/disk_map.h"
#include "scan/scan_result.h"

namespace bootlens {

// A partition table that would hold the finds, as an sfdisk script for the user to review and
// apply with other tools.
struct SfdiskProposal {
  std::string label;  // "dos" or "gpt"
  std::string script;
};

// GPT when the search met an intact GPT, the live table is one, a find lies past what an MBR
// can address, or more than four finds are not logical partitions; else an MBR, with an
// extended partition around the finds that extended boot records name. Types come from the tables
// that name the finds, else from their file systems.
SfdiskProposal ProposeSfdiskScript(const std::vector<ScanFind>& found, bool gpt_seen,
                                   TableKind live_table, uint32_t sector_size);

// The MBR type byte and GPT type GUID that suit a file system.
std::string MbrTypeForFileSystem(const ScanFind& find);
std::string GptTypeForFileSystem(const ScanFind& find);

}  // namespace bootlens
