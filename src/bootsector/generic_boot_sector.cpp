// SPDX-License-Identifier: Apache-2.0
#include "bootsector/generic_boot_sector.h"

#include "bootsector/boot_sector_lines.h"
#include "text/number_format.h"

namespace bootlens {

// Builds the generic FAT report and supplies the BPB and extended-block sections that the FAT
// reports reuse. ShowBootSector decodes the sector, writes two lines of its own and then calls the
// two section functions in offset order. The sections write only field lines, so a caller that
// wants a heading appends it first. A change to a section's label or format shows in the other
// reports that call it. Every function returns 0, whatever the sector holds.
int32_t ShowBiosParameterBlock(TextPane& pane, const BiosParameterBlock& bpb) {
  pane.Append(NumericLine("BytesPerSec          = ", bpb.bytes_per_sector, 1));
  pane.Append(NumericLine("SecPerClust          = ", bpb.sectors_per_cluster, 1));
  pane.Append(NumericLine("ReservedSectors      = ", bpb.reserved_sectors, 1));
  pane.Append(NumericLine("NumOfFatCopies       = ", bpb.fat_count, 1));
  pane.Append(NumericLine("MaxRootEntries       = ", bpb.root_entries, 1));
  pane.Append(NumericLine("NumSectorsFatOld     = ", bpb.total_sectors_16, 1));
  pane.Append(NumericLine("MediaDescriptor      = ", bpb.media_descriptor, 1));
  pane.Append(NumericLine("SectorsPerFatOld     = ", bpb.sectors_per_fat_16, 1));
  pane.Append(NumericLine("SectorsPerTrack      = ", bpb.sectors_per_track, 1));
  pane.Append(NumericLine("NumOfHeads           = ", bpb.heads, 1));
  pane.Append(NumericLine("HiddenSectors        = ", bpb.hidden_sectors, 4));
  pane.Append(NumericLine("NumSectorsFatBig     = ", bpb.total_sectors_32, 4));
  return 0;
}

int32_t ShowExtendedBiosParameterBlock(TextPane& pane, const Fat1216Extension& extension) {
  pane.Append(NumericLine("PhysDriveNumber      = ", extension.drive_number, 1));
  pane.Append(NumericLine("Reserved             = ", extension.reserved, 1));
  pane.Append(NumericLine("ExtendedBootSign     = ", extension.boot_signature, 1));
  // With a minimum of one digit the serial is not padded: 1234h shows as 1234h, not 00001234h.
  pane.Append(NumericLine("SerialNumberID       = ", extension.serial, 1));
  // Text fields show without trimming, so blanks that pad a short label stay in the line.
  pane.Append("VolumeName           = " + FieldText(extension.volume_label));
  pane.Append("FATName              = " + FieldText(extension.fs_type));
  return 0;
}

int32_t ShowBootSector(TextPane& pane, const SectorBuffer& sector) {
  const FatBootRecord record = DecodeFatBootRecord(sector);
  pane.Append("OEMstring            = " + FieldText(record.frame.oem_name));
  // Hex only here, 512 giving 200h; the BPB section below shows the same field again in decimal
  // and hex.
  pane.Append("Bytes Per Sector     = " + Hex(record.bpb.bytes_per_sector, 2) + "h");
  pane.Append("-- BIOS parameter block ----------------------");
  ShowBiosParameterBlock(pane, record.bpb);
  pane.Append("-- Extended BIOS Parameter Block -------------");
  // The FAT12/16 reading is shown whatever the sector holds. On a FAT32 record these lines
  // therefore show bytes that belong to the FAT32 fields at the same offsets.
  ShowExtendedBiosParameterBlock(pane, record.fat16);
  return 0;
}

}  // namespace bootlens
