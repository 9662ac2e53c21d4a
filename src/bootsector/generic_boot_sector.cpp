#include "bootsector/generic_boot_sector.h"

#include "bootsector/boot_sector_lines.h"
#include "diskio/little_endian.h"
#include "text/number_format.h"

namespace bootlens {

int32_t ShowBiosParameterBlock(TextPane& pane, const SectorBuffer& s) {
  const uint8_t* p = s.data();
  pane.Append(NumericLine("BytesPerSec          = ", ReadLe16(p + 11), 1));
  pane.Append(NumericLine("SecPerClust          = ", p[13], 1));
  pane.Append(NumericLine("ReservedSectors      = ", ReadLe16(p + 14), 1));
  pane.Append(NumericLine("NumOfFatCopies       = ", p[16], 1));
  pane.Append(NumericLine("MaxRootEntries       = ", ReadLe16(p + 17), 1));
  pane.Append(NumericLine("NumSectorsFatOld     = ", ReadLe16(p + 19), 1));
  pane.Append(NumericLine("MediaDescriptor      = ", p[21], 1));
  pane.Append(NumericLine("SectorsPerFatOld     = ", ReadLe16(p + 22), 1));
  pane.Append(NumericLine("SectorsPerTrack      = ", ReadLe16(p + 24), 1));
  pane.Append(NumericLine("NumOfHeads           = ", ReadLe16(p + 26), 1));
  pane.Append(NumericLine("HiddenSectors        = ", ReadLe32(p + 28), 4));
  pane.Append(NumericLine("NumSectorsFatBig     = ", ReadLe32(p + 32), 4));
  return 0;
}

int32_t ShowExtendedBiosParameterBlock(TextPane& pane, const SectorBuffer& s) {
  const uint8_t* p = s.data();
  pane.Append(NumericLine("PhysDriveNumber      = ", p[36], 1));
  pane.Append(NumericLine("Reserved             = ", p[37], 1));
  pane.Append(NumericLine("ExtendedBootSign     = ", p[38], 1));
  pane.Append(NumericLine("SerialNumberID       = ", ReadLe32(p + 39), 1));
  pane.Append("VolumeName           = " + FieldText(s, 43, 11));
  pane.Append("FATName              = " + FieldText(s, 54, 8));
  return 0;
}

int32_t ShowBootSector(TextPane& pane, const SectorBuffer& s) {
  pane.Append("OEMstring            = " + FieldText(s, 3, 8));
  pane.Append("Bytes Per Sector     = " + Hex(ReadLe16(s.data() + 11), 2) + "h");
  pane.Append("-- BIOS parameter block ----------------------");
  ShowBiosParameterBlock(pane, s);
  pane.Append("-- Extended BIOS Parameter Block -------------");
  ShowExtendedBiosParameterBlock(pane, s);
  return 0;
}

}  // namespace bootlens
