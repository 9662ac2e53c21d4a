#include "bootsector/fat16_boot_sector.h"

#include "bootsector/boot_sector_lines.h"
#include "bootsector/generic_boot_sector.h"
#include "diskio/little_endian.h"
#include "partitions/partition_type_names.h"

namespace bootlens {

int32_t ShowFat16BootSector(TextPane& pane, const SectorBuffer& s, uint8_t partition_type) {
  const uint8_t* p = s.data();
  pane.Append("-- FAT Partition --- - " + ShortTypeName(partition_type));
  pane.Append("BootCode       (Hex) = " + BootCodeText(s));
  pane.Append("OEMname              = " + FieldText(s, 3, 8));
  // This decoder lines up the BPB values with runs of spaces instead of tabs.
  pane.Append(NumericLine("BytesPerSec          = ", ReadLe16(p + 11), 1));
  pane.Append(NumericLine("SecPerClust          = ", p[13], 1));
  pane.Append(NumericLine("ReservedSectors      = ", ReadLe16(p + 14), 1));
  pane.Append(NumericLine("NumOfFatCopies       = ", p[16], 1));
  pane.Append(NumericLine("MaxRootEntries       = ", ReadLe16(p + 17), 1, "    ( "));
  pane.Append(NumericLine("NumSectorsFatOld     = ", ReadLe16(p + 19), 1, "  ( "));
  pane.Append(NumericLine("MediaDescriptor      = ", p[21], 1, "  ( "));
  pane.Append(NumericLine("SectorsPerFatOld     = ", ReadLe16(p + 22), 1, "   ( "));
  pane.Append(NumericLine("SectorsPerTrack      = ", ReadLe16(p + 24), 1, "   ( "));
  pane.Append(NumericLine("NumOfHeads           = ", ReadLe16(p + 26), 1, "   ( "));
  pane.Append(NumericLine("HiddenSectors        = ", ReadLe32(p + 28), 4, "   ( "));
  pane.Append(NumericLine("NumSectorsFatBig     = ", ReadLe32(p + 32), 4));
  ShowExtendedBiosParameterBlock(pane, s);
  pane.Append("BootSignature        = " + BootSignatureText(s));
  return 0;
}

}  // namespace bootlens
