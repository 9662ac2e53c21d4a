// SPDX-License-Identifier: Apache-2.0
#include "scan/table_trust.h"

#include <map>
#include <set>
#include <string>

namespace bootlens {
namespace {

// The extended boot records that the chain of the MBR's extended partition reaches, and
// whether that chain ends as a chain should (on a record without a link).
struct ChainReached {
  std::set<uint64_t> records;
  bool complete = false;
};

ChainReached WalkChain(const ExtendedExtent& extended,
                       const std::map<uint64_t, const ScannedStructure*>& ebrs) {
  ChainReached chain;
  uint64_t at = extended.start;
  while (true) {
    const auto it = ebrs.find(at);
    if (it == ebrs.end() || !chain.records.insert(at).second)
      return chain;  // a record missing, or a loop
    const TableSlot& link = it->second->slots[1];
    if (link.type == 0) {
      chain.complete = true;
      return chain;
    }
    at = extended.start + link.start;
  }
}

// A GPT behind an MBR that has entries but no protective one is what an MBR tool left when it
// partitioned the disk anew, as the disk map reads it: the MBR speaks for the disk.
void JudgeGpt(FoundTables& tables) {
  tables.gpt_leftover = tables.gpt_seen && tables.mbr_seen && !tables.protective_mbr;
  if (!tables.gpt_leftover)
    return;
  for (TableNamedPartition& named : tables.partitions) {
    if (named.table == NamingTable::kGpt)
      named.doubt = "sector 0 holds an MBR without a GPT's protective entry: a leftover GPT";
  }
}

// Decides which logical partitions the extended boot records name on their own: those of the
// MBR's chain, or, when the chain is broken, those in its extended partition; all when no
// MBR survives; none when the disk holds a GPT.
void JudgeLogicals(const std::vector<ScannedStructure>& structures, FoundTables& tables) {
  std::map<uint64_t, const ScannedStructure*> ebrs;
  for (const ScannedStructure& s : structures) {
    if (s.kind == StructureKind::kExtendedBootRecord)
      ebrs.try_emplace(s.at, &s);
  }
  ChainReached chain;
  if (tables.extended)
    chain = WalkChain(*tables.extended, ebrs);
  for (TableNamedPartition& named : tables.partitions) {
    if (named.table != NamingTable::kEbr)
      continue;
    if ((tables.gpt_seen && !tables.gpt_leftover) || tables.protective_mbr) {
      named.doubt = "the disk holds a GPT: an extended boot record is a leftover";
    } else if (!tables.mbr_seen) {
      continue;
    } else if (!tables.extended) {
      named.doubt = "the MBR names no extended partition: a leftover";
    } else {
      const ExtendedExtent& e = *tables.extended;
      const bool inside = named.table_sector >= e.start && named.start > named.table_sector &&
                          named.start + named.sectors <= e.start + e.sectors;
      if (!inside)
        named.doubt = "lies outside the MBR's extended partition " + std::to_string(e.start) + "-" +
                      std::to_string(e.start + e.sectors - 1);
      else if (chain.complete && chain.records.count(named.table_sector) == 0)
        named.doubt = "not linked from the chain of the MBR's extended partition: a leftover";
    }
  }
}

}  // namespace

void JudgeTableTrust(const std::vector<ScannedStructure>& structures, FoundTables& tables) {
  JudgeGpt(tables);
  JudgeLogicals(structures, tables);
}

}  // namespace bootlens
