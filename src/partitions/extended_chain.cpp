// SPDX-License-Identifier: Apache-2.0
#include "partitions/extended_chain.h"

#include "partitions/chs_lba.h"
#include "partitions/extended_chain_walk.h"
#include "partitions/partition_type_names.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Prints an extended partition and its chain of partition tables into a text pane.
// ShowExtendedPartitionChain writes the header, lets WalkExtendedChain collect the records, prints
// each through AppendTable and then says why the walk stopped if it hit the limit, a loop or a
// read error. The walk is complete before the first table is printed, so the records gathered
// before such a stop still appear.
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
  // Exclusive or of three truth values: head 1, cylinder 5, sector 1 has three below the maximum
  // and is shown; head 1, cylinder 5, sector 63 has two and is not.
  if (!((h < 254) ^ (c < 1023) ^ (s < 63)))
    return;
  // Uses the fixed geometry of 255 heads and 63 sectors, not one asked from the disk: head 1,
  // cylinder 0, sector 1 gives LBA 63.
  const uint32_t lba = ChsToLba(h, kHighestHeadIndex, logical.wSectCyl(), kSectorsPerTrack);
  pane.Append("  bHead              = " + DecTabHex(h, 2));
  pane.Append("  Cyl                = " + DecTabHex(c, 2));
  pane.Append("  Sect               = " + DecTabHex(s, 2));
  pane.Append("  dLBA from CHS **** = " + DecTabHex(lba, 2));
}

void AppendTable(TextPane& pane, int64_t table_number, const ExtendedBootRecord& record,
                 uint64_t base) {
  const TPartitionEntry& logical = record.logical;
  const TPartitionEntry& link = record.link;
  pane.Append("-- PartitionTable " + Dec(table_number) + " = current partition --");
  pane.Append("LBA Start (abs.)     = " + DecTabHex(record.position, 2));
  AppendChsLines(pane, logical);
  pane.Append("dLbaStart (rel.)     = " + DecTabHex(logical.dLbaStart(), 2));
  pane.Append("dLbaSize             = " + DecTabHex(logical.dLbaSize(), 2));
  pane.Append("PartitionType        = " + ShortTypeName(logical.PartitionType()) + " ( " +
              Dec(logical.PartitionType()) + "=" + Hex(logical.PartitionType(), 2) + "h )");
  pane.Append("");
  pane.Append("-- NextPartitionTable = next partition --");
  // A link counts from the base of the whole chain, not from the current table: base 1000000 and a
  // link start of 204800 give 1204800. A link start of 0 therefore prints the base itself. The sum
  // is formed in 64 bits, so it does not wrap at 32.
  pane.Append("Next LBA Start (abs.)= " + DecTabHex(base + link.dLbaStart(), 2));
  pane.Append("Next dLbaStart       = " + DecTabHex(link.dLbaStart(), 2));
  pane.Append("dLbaSize             = " + DecTabHex(link.dLbaSize(), 2));
  pane.Append("PartitionType        = " + DecTabHex(link.PartitionType(), 2));
  pane.Append("");
}

}  // namespace

int32_t ShowExtendedPartitionChain(TextPane& pane, const DiskContext& disk,
                                   const TPartitionEntry& extended_entry,
                                   const MessageSink& message_box) {
  AppendHeader(pane, extended_entry);
  const ExtendedChain chain = WalkExtendedChain(disk, extended_entry.dLbaStart(),
                                                extended_entry.dLbaSize(), kMaxChainTables);
  // Counts from 0 and is raised once per printed table, so after the loop it is the number of the
  // table that would have come next; the read error line below uses it for the table that failed.
  int64_t table_number = 0;
  for (const ExtendedBootRecord& record : chain.records)
    AppendTable(pane, table_number++, record, chain.base);
  const auto stop_position = static_cast<int64_t>(chain.stop_position);
  switch (chain.stop) {
    case ChainStop::kLimit:
      pane.Append("-- Chain walk stopped: more than " + Dec(static_cast<int64_t>(kMaxChainTables)) +
                  " partition tables --");
      break;
    case ChainStop::kLoop:
      pane.Append("-- Chain walk stopped: the link leads back to the partition table at LBA " +
                  Dec(stop_position) + " --");
      break;
    case ChainStop::kReadError:
      // A read error is reported twice, in the message box with the byte count and in the pane
      // with the table's place in the chain.
      message_box("Error while reading Sector !\r\rBytes read = " +
                  Dec(chain.read_failure.bytes_read));
      // The sector holds no valid record: the walk cannot follow a link from it.
      pane.Append("-- PartitionTable " + Dec(table_number) + " at LBA " + Dec(stop_position) +
                  " could not be read --");
      break;
    // These stops add no line of their own. They are listed instead of covered by a default label,
    // so that a compiler can warn when ChainStop gains a value that is not handled here.
    case ChainStop::kLastRecord:
    case ChainStop::kLinkOutside:
    case ChainStop::kNoSignature:  // this walk does not stop there
      break;
  }
  pane.Append("-- PartitionTable  END --");
  // The result is 0 however the walk ended; a caller learns of a stop only from the pane and the
  // message box.
  return 0;
}

}  // namespace bootlens
