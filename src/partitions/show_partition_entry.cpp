// SPDX-License-Identifier: Apache-2.0
#include "partitions/show_partition_entry.h"

#include "partitions/chs_lba.h"
#include "text/number_format.h"

namespace bootlens {

// Writes a partition entry's raw fields to the pane in hexadecimal and its size in decimal MiB,
// and hands that size back so the caller needn't work it out again.
uint32_t ShowPartitionEntry(TextPane& pane, const TPartitionEntry& entry, uint32_t sector_size) {
  // Widened to 64 bits before multiplying, since 8388608 sectors of 512 bytes already overflow 32
  // bits. The shift rounds down: 204800 sectors give 100 MiB, 2047 give 0.
  const auto size_mib = static_cast<uint32_t>((uint64_t{entry.dLbaSize()} * sector_size) >> 20);
  pane.Append("Partition Type  =   " + Hex(entry.PartitionType(), 2) + "h");
  pane.Append("Bootflag        =   " + Hex(entry.bBootFlag(), 2) + "h");
  pane.Append("CHS-Start Head  =   " + Hex(entry.bHead(), 2) + "h");
  // Sector and cylinder share one packed 16-bit field, so both lines decode the same word.
  pane.Append("CHS-Start Sect  =   " + Hex(ChsSector(entry.wSectCyl()), 2) + "h");
  pane.Append("CHS-Start Cyl   = " + Hex(ChsCylinder(entry.wSectCyl()), 4) + "h");
  pane.Append("CHS-End Head    =   " + Hex(entry.bEndHead(), 2) + "h");
  pane.Append("CHS-End Sect    =   " + Hex(ChsSector(entry.wEndSectCyl()), 2) + "h");
  pane.Append("CHS-End Cyl     = " + Hex(ChsCylinder(entry.wEndSectCyl()), 4) + "h");
  pane.Append("LBA-Start       = " + Hex(entry.dLbaStart(), 8) + "h");
  pane.Append("LBA Num Sectors = " + Hex(entry.dLbaSize(), 8) + "h");
  pane.Append("LBA Size        = " + Dec(size_mib) + " MiB");
  return size_mib;
}

}  // namespace bootlens
