#include "bootsector/fat32_boot_sector.h"

#include "bootsector/boot_sector_lines.h"
#include "bootsector/generic_boot_sector.h"
#include "diskio/little_endian.h"
#include "partitions/partition_type_names.h"

namespace bootlens {

int32_t ShowFat32BootSector(TextPane& pane, const SectorBuffer& s, uint8_t partition_type) {
  const uint8_t* p = s.data();
  pane.Append("-- FAT Partition --- - " + ShortTypeName(partition_type));
  pane.Append("BootCode       (Hex) = " + BootCodeText(s));
  pane.Append("OEMname              = " + FieldText(s, 3, 8));
  pane.Append("-- BIOS parameter block");
  ShowBiosParameterBlock(pane, s);
  pane.Append("-- Extended BIOS Parameter Block");
  pane.Append(NumericLine("SectorsPerFat32      = ", ReadLe32(p + 36), 4));
  pane.Append(NumericLine("Flags                = ", ReadLe16(p + 40), 4));
  pane.Append(NumericLine("FAT32Version         = ", ReadLe16(p + 42), 4));
  pane.Append(NumericLine("RootDirStartCluster  = ", ReadLe32(p + 44), 4));
  pane.Append(NumericLine("FileSystemInfoSectNum= ", ReadLe16(p + 48), 4));
  pane.Append(NumericLine("BackupSec            = ", ReadLe16(p + 50), 4));
  // The drive number byte and the reserved byte after it, read as one word.
  pane.Append(NumericLine("DriveNumber          = ", ReadLe16(p + 64), 4));
  pane.Append(NumericLine("ExtendedSignature    = ", p[66], 4));
  pane.Append(NumericLine("SerialNumber         = ", ReadLe32(p + 67), 4));
  pane.Append("VolumeName           = " + FieldText(s, 71, 11));
  pane.Append("FATName              = " + FieldText(s, 82, 8));
  pane.Append("BootSignature        = " + BootSignatureText(s));
  return 0;
}

}  // namespace bootlens
