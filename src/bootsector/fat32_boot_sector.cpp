// SPDX-License-Identifier: Apache-2.0
#include "bootsector/fat32_boot_sector.h"

#include "bootsector/boot_sector_lines.h"
#include "bootsector/generic_boot_sector.h"
#include "partitions/partition_type_names.h"

namespace bootlens {

// Writes the report of a FAT32 boot record to a pane. The sector overload decodes and passes the
// record on, so both overloads give the same lines. The BPB lines come from the shared
// ShowBiosParameterBlock, and the extended block is written here from the record's FAT32 reading.
// Neither the type nor the signature is checked first.
int32_t ShowFat32BootSector(TextPane& pane, const SectorBuffer& sector, uint8_t partition_type) {
  return ShowFat32BootSector(pane, DecodeFatBootRecord(sector), partition_type);
}

int32_t ShowFat32BootSector(TextPane& pane, const FatBootRecord& record, uint8_t partition_type) {
  const Fat32Extension& fat32 = record.fat32;
  pane.Append("-- FAT Partition --- - " + ShortTypeName(partition_type));
  pane.Append("BootCode       (Hex) = " + BootCodeText(record.frame));
  pane.Append("OEMname              = " + FieldText(record.frame.oem_name));
  pane.Append("-- BIOS parameter block");
  // Offsets 11 to 35 have the same layout in FAT12/16 and FAT32, so the shared twelve lines serve
  // here too.
  ShowBiosParameterBlock(pane, record.bpb);
  pane.Append("-- Extended BIOS Parameter Block");
  pane.Append(NumericLine("SectorsPerFat32      = ", fat32.sectors_per_fat, 4));
  pane.Append(NumericLine("Flags                = ", fat32.flags, 4));
  pane.Append(NumericLine("FAT32Version         = ", fat32.version, 4));
  pane.Append(NumericLine("RootDirStartCluster  = ", fat32.root_cluster, 4));
  pane.Append(NumericLine("FileSystemInfoSectNum= ", fat32.fsinfo_sector, 4));
  pane.Append(NumericLine("BackupSec            = ", fat32.backup_boot_sector, 4));
  // The word holds the drive number in its low byte and the reserved byte in its high byte: 80h
  // followed by 00h shows as 128 and 0080h.
  pane.Append(NumericLine("DriveNumber          = ", fat32.drive_number_word, 4));
  // A one-byte field padded to four digits like its neighbours: 29h shows as 41 and 0029h.
  pane.Append(NumericLine("ExtendedSignature    = ", fat32.boot_signature, 4));
  pane.Append(NumericLine("SerialNumber         = ", fat32.serial, 4));
  pane.Append("VolumeName           = " + FieldText(fat32.volume_label));
  pane.Append("FATName              = " + FieldText(fat32.fs_type));
  pane.Append("BootSignature        = " + BootSignatureText(record.frame));
  return 0;
}

}  // namespace bootlens
