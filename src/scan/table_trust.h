// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <vector>

#include "scan/found_tables.h"
#include "scan/scanned_structure.h"

namespace bootlens {

// Decides which named partitions the tables found are good evidence for on their own, and
// writes the doubt on the others. A GPT behind an MBR without a protective entry is a leftover.
// An extended boot record is trusted when it belongs to the chain of the MBR's extended
// partition, or the chain is broken and it lies in that partition, or no MBR survives; on a GPT
// disk it is a leftover.
void JudgeTableTrust(const std::vector<ScannedStructure>& structures, FoundTables& tables);

}  // namespace bootlens
