#include "partitions/extended_chain.h"

#include <set>

#include "diskio/sector_read.h"
#include "partitions/chs_lba.h"
#include "partitions/partition_type_names.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

void AppendHeader(TextPane& pane, const TPartitionEntry& entry) {
  pane.Append("-- " + ShortTypeName(entry.PartitionType()) + " --");
  pane.Append("");
  pane.Append("-- This is a  container partition --");
  pane.Append("dLbaStart MBR (abs.) = " + DecTabHex(entry.dLbaStart(), 4));
  pane.Append("dLbaSize             = " + DecTabHex(entry.dLbaSize(), 4));
  pane.Append("");
}

// The CHS lines of the logical partition are shown when an odd number of its three values lie
// below the CHS maximum (so never for the LBA-only marker 254/1023/63).
void AppendChsLines(TextPane& pane, const TPartitionEntry& logical) {
  const uint32_t h = logical.bHead();
  const uint32_t c = ChsCylinder(logical.wSectCyl());
  const uint32_t s = ChsSector(logical.wSectCyl());
  if (!((h < 254) ^ (c < 1023) ^ (s < 63)))
    return;
  const uint32_t lba = ChsToLba(h, kHighestHeadIndex, logical.wSectCyl(), kSectorsPerTrack);
  pane.Append("  bHead              = " + DecTabHex(h, 2));
  pane.Append("  Cyl                = " + DecTabHex(c, 2));
  pane.Append("  Sect               = " + DecTabHex(s, 2));
  pane.Append("  dLBA from CHS **** = " + DecTabHex(lba, 2));
}

void AppendTable(TextPane& pane, int64_t table_number, int64_t position, int64_t base,
                 const SectorBuffer& ebr) {
  const PartitionEntries entries = GetPartitionEntries(ebr);
  const TPartitionEntry& logical = entries[0];
  const TPartitionEntry& link = entries[1];
  pane.Append("-- PartitionTable " + Dec(table_number) + " = current partition --");
  pane.Append("LBA Start (abs.)     = " + DecTabHex(static_cast<uint64_t>(position), 2));
  AppendChsLines(pane, logical);
  pane.Append("dLbaStart (rel.)     = " + DecTabHex(logical.dLbaStart(), 2));
  pane.Append("dLbaSize             = " + DecTabHex(logical.dLbaSize(), 2));
  pane.Append("PartitionType        = " + ShortTypeName(logical.PartitionType()) + " ( " +
              Dec(logical.PartitionType()) + "=" + Hex(logical.PartitionType(), 2) + "h )");
  pane.Append("");
  pane.Append("-- NextPartitionTable = next partition --");
  pane.Append("Next LBA Start (abs.)= " +
              DecTabHex(static_cast<uint64_t>(base + static_cast<int64_t>(link.dLbaStart())), 2));
  pane.Append("Next dLbaStart       = " + DecTabHex(link.dLbaStart(), 2));
  pane.Append("dLbaSize             = " + DecTabHex(link.dLbaSize(), 2));
  pane.Append("PartitionType        = " + DecTabHex(link.PartitionType(), 2));
  pane.Append("");
}

}  // namespace

int32_t ShowExtendedPartitionChain(TextPane& pane, int32_t drive_number,
                                   const TPartitionEntry& extended_entry,
                                   const MessageSink& message_box) {
  AppendHeader(pane, extended_entry);
  const int64_t base = extended_entry.dLbaStart();
  const int64_t end = base + static_cast<int64_t>(extended_entry.dLbaSize());
  int64_t position = base;
  int64_t table_number = 0;
  std::set<int64_t> visited;
  SectorBuffer ebr{};
  while (true) {
    if (table_number >= kMaxChainTables) {
      pane.Append("-- Chain walk stopped: more than " + Dec(static_cast<int64_t>(kMaxChainTables)) +
                  " partition tables --");
      break;
    }
    if (!visited.insert(position).second) {
      pane.Append("-- Chain walk stopped: the link leads back to the partition table at LBA " +
                  Dec(position) + " --");
      break;
    }
    TSectorReadResult read;
    ReadSectorLBA(ebr, drive_number, 512, position, read);
    if (read.ErrorCode != 0) {
      message_box("Error while reading Sector !\r\rBytes read = " + Dec(read.BytesRead));
      // The buffer holds no valid record: the walk cannot follow a link from it.
      pane.Append("-- PartitionTable " + Dec(table_number) + " at LBA " + Dec(position) +
                  " could not be read --");
      break;
    }
    AppendTable(pane, table_number, position, base, ebr);
    const TPartitionEntry link = GetPartitionEntries(ebr)[1];
    position = base + static_cast<int64_t>(link.dLbaStart());
    ++table_number;
    if (link.dLbaSize() == 0 || position >= end)
      break;
  }
  pane.Append("-- PartitionTable  END --");
  return 0;
}

}  // namespace bootlens
