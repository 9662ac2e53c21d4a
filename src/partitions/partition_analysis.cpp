// SPDX-License-Identifier: Apache-2.0
#include "partitions/partition_analysis.h"

#include "bootsector/fat16_boot_sector.h"
#include "bootsector/fat32_boot_sector.h"
#include "bootsector/ntfs_boot_sector.h"
#include "partitions/chs_lba.h"
#include "partitions/extended_chain.h"
#include "partitions/partition_type_names.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Writes the analysis of one partition table entry into two text panes. The first pane gets the
// size and the end sector, both as an LBA and as cylinder, head and sector; the second gets a
// heading and then details chosen by the partition type. Those details come from the boot record
// the caller has already read, except for the extended type 0x0F, whose chain is read from the
// disk. Every path makes both panes visible at the end.
void AppendEndSectorLines(TextPane& result1, uint64_t count, int64_t end_sector) {
  result1.Append("-> LBA end sector = " + Dec(end_sector) + "  ( " +
                 Hex(static_cast<uint64_t>(end_sector), 8) + "h )");
  result1.Append("");
  result1.Append("-----------------------------");
  result1.Append("End sector of partition (invalid if CHS overflow) :");
  // The CHS conversion takes the low 32 bits, while the LBA line above shows the full number: end
  // sector 4294967301 would be converted as 5.
  const auto low = static_cast<uint32_t>(end_sector);
  const uint16_t head = LbaToChsHead(low, kSectorsPerTrack, kHeads);
  const uint8_t sector = LbaToChsSector(low, kSectorsPerTrack);
  const uint32_t cylinder = LbaToChsCylinder(low, kSectorsPerTrack, kHeads);
  result1.Append("Heads (if 63, 255) = " + DecTabHex(head, 2));
  result1.Append("Sect (if 63 Sect)  = " + DecTabHex(sector, 2));
  result1.Append("Cyl (if 255 heads) = " + DecTabHex(cylinder, 4));
  if (count > kHighestChsLba)
    result1.Append("> too large, CHS would OVERFLOW  => LBA partition");
}

// Types whose analysis decodes the partition's boot record.
bool DecodesBootRecord(uint8_t type) {
  // Has to match the cases of the switch in AppendTypeSpecific that show boot record fields. A
  // type added there but not here would show the buffer's content even after a failed read.
  return type == 0x06 || type == 0x07 || type == 0x0B || type == 0x0C || type == 0x0E;
}

void AppendTypeSpecific(TextPane& result2, const TPartitionEntry& entry, const DiskContext& disk,
                        const SectorBuffer& boot_record, const MessageSink& message_box,
                        const UnreadBootRecord* unread) {
  const uint8_t type = entry.PartitionType();
  // A null pointer means the boot record was read. For the other types a failed read does not
  // matter, since their output takes nothing from the buffer.
  if (unread != nullptr && DecodesBootRecord(type)) {
    // A sector that could not be read is not data: no field of it is shown.
    result2.Append("Boot record unreadable at sector " + Dec(unread->sector) + ": " +
                   unread->reason);
    return;
  }
  // Decoded before the type is looked at, but the result is used only in the FAT cases.
  const FatBootRecord fat = DecodeFatBootRecord(boot_record);
  switch (type) {
    case 0x06:
      ShowFat16BootSector(result2, fat, type);
      break;
    case 0x07:
      ShowNtfsBootSector(result2, DecodeNtfsBootRecord(boot_record));
      break;
    case 0x08:
      result2.Append("-- " + LongTypeName(type) + " or other ... --");
      break;
    case 0x0B:
    case 0x0C:
      ShowFat32BootSector(result2, fat, type);
      break;
    case 0x0E:
      // "FAT16 (LBA)": partitioning tools write it for FAT16 as well as FAT32 volumes, so the
      // record's own file-system name decides the layout.
      if (NamesFat1216(fat)) {
        ShowFat16BootSector(result2, fat, type);
      } else {
        ShowFat32BootSector(result2, fat, type);
      }
      break;
    case 0x0F:
      // Works from the entry and the disk, not from boot_record, so it runs even when unread is
      // set.
      ShowExtendedPartitionChain(result2, disk, entry, message_box);
      break;
    case 0x05:
    case 0x09:
    case 0x0A:
    case 0x0D:
      result2.Append("-- Unknown Parition Type --");
      break;
    default:
      result2.Append("-- " + LongTypeName(type) + " --");
      break;
  }
}

}  // namespace

// The caller must pass the boot record that belongs to this entry, or set unread if reading it
// failed. Earlier text in both panes is discarded, and the return value is 0 in every case.
int32_t AnalyzePartition(TextPane& result1, TextPane& result2, const TPartitionEntry& entry,
                         const DiskContext& disk, int partition_number,
                         const SectorBuffer& boot_record, const MessageSink& message_box,
                         const UnreadBootRecord* unread) {
  const uint64_t count = entry.dLbaSize();
  const int64_t end_sector = LbaEndSector(entry.dLbaStart(), static_cast<int64_t>(count));
  const uint8_t type = entry.PartitionType();

  // The pane is hidden while it is filled and shown again at the end, so an early return added in
  // between would leave it invisible.
  result1.SetVisible(false);
  result1.Clear();
  result1.Append("-- PartitionNr " + Dec(static_cast<int64_t>(partition_number)) + ": " +
                 ShortTypeName(type) + " --");
  result1.Append("LBA Num Sectors   = " + Dec(count) + "  ( " + Hex(count, 8) + "h )");
  // An entry of 0 sectors has no last sector to convert and no boot record to decode, so each pane
  // gets only a short text.
  if (count != 0) {
    AppendEndSectorLines(result1, count, end_sector);
    result2.SetVisible(false);
    result2.Clear();
    // The heading must come before the type-specific part, which only appends and never clears the
    // pane.
    result2.Append("-- " + LongTypeName(type) + " --");
    AppendTypeSpecific(result2, entry, disk, boot_record, message_box, unread);
  } else {
    result2.Clear();
    result2.Append("-- " + ShortTypeName(type) + " (" + Dec(type) + ") --");
  }
  result1.SetVisible(true);
  result2.SetVisible(true);
  return 0;
}

}  // namespace bootlens
