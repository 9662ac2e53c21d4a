// SPDX-License-Identifier: Apache-2.0
#include "bootsector/fat16_boot_sector.h"

#include "bootsector/boot_sector_lines.h"
#include "bootsector/generic_boot_sector.h"
#include "partitions/partition_type_names.h"

namespace bootlens {

// Writes the report of a FAT12/16 boot record to a pane, from the heading through the BPB and the
// extended block to the signature. The sector overload decodes and hands over to the record
// overload, so a caller that already holds a record gets the same lines without decoding again. No
// field is checked first, and the pane is not cleared here.
int32_t ShowFat16BootSector(TextPane& pane, const SectorBuffer& sector, uint8_t partition_type) {
  return ShowFat16BootSector(pane, DecodeFatBootRecord(sector), partition_type);
}

int32_t ShowFat16BootSector(TextPane& pane, const FatBootRecord& record, uint8_t partition_type) {
  const BiosParameterBlock& bpb = record.bpb;
  // The partition type only supplies the name in the heading; it does not change how the record is
  // read.
  pane.Append("-- FAT Partition --- - " + ShortTypeName(partition_type));
  pane.Append("BootCode       (Hex) = " + BootCodeText(record.frame));
  pane.Append("OEMname              = " + FieldText(record.frame.oem_name));
  // This decoder lines up the BPB values with runs of spaces instead of tabs.
  pane.Append(NumericLine("BytesPerSec          = ", bpb.bytes_per_sector, 1));
  pane.Append(NumericLine("SecPerClust          = ", bpb.sectors_per_cluster, 1));
  pane.Append(NumericLine("ReservedSectors      = ", bpb.reserved_sectors, 1));
  pane.Append(NumericLine("NumOfFatCopies       = ", bpb.fat_count, 1));
  // The run of blanks is fixed for each field, whatever the length of the value, so 512 and 0 put
  // their hex parts in different columns.
  pane.Append(NumericLine("MaxRootEntries       = ", bpb.root_entries, 1, "    ( "));
  pane.Append(NumericLine("NumSectorsFatOld     = ", bpb.total_sectors_16, 1, "  ( "));
  pane.Append(NumericLine("MediaDescriptor      = ", bpb.media_descriptor, 1, "  ( "));
  pane.Append(NumericLine("SectorsPerFatOld     = ", bpb.sectors_per_fat_16, 1, "   ( "));
  pane.Append(NumericLine("SectorsPerTrack      = ", bpb.sectors_per_track, 1, "   ( "));
  pane.Append(NumericLine("NumOfHeads           = ", bpb.heads, 1, "   ( "));
  // The 32-bit counts get at least four hex digits: 63 shows as 003Fh.
  pane.Append(NumericLine("HiddenSectors        = ", bpb.hidden_sectors, 4, "   ( "));
  pane.Append(NumericLine("NumSectorsFatBig     = ", bpb.total_sectors_32, 4));
  // Passes the FAT12/16 reading of the bytes from offset 36; the record's FAT32 reading of the
  // same bytes is not used here.
  ShowExtendedBiosParameterBlock(pane, record.fat16);
  pane.Append("BootSignature        = " + BootSignatureText(record.frame));
  return 0;
}

}  // namespace bootlens
