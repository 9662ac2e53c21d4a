// SPDX-License-Identifier: Apache-2.0
#include "bootsector/ntfs_boot_sector.h"

#include "bootsector/boot_sector_lines.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// A signed 64-bit field: decimal with its sign, hex as the two's-complement bit pattern.
std::string SignedLine(const std::string& label, uint64_t bits) {
  // The cast affects the decimal part only: with all 64 bits set the line shows -1 and
  // FFFFFFFFFFFFFFFFh.
  return label + Dec(static_cast<int64_t>(bits)) + kTab + "( " + Hex(bits, 4) + "h )";
}

}  // namespace

// Decodes once and hands over, so both overloads append the same lines.
int32_t ShowNtfsBootSector(TextPane& pane, const SectorBuffer& sector) {
  return ShowNtfsBootSector(pane, DecodeNtfsBootRecord(sector));
}

// Appends the lines in offset order under a fixed heading, without checking the OEM name or the
// signature and without clearing the pane.
int32_t ShowNtfsBootSector(TextPane& pane, const NtfsBootRecord& record) {
  const BiosParameterBlock& bpb = record.bpb;
  pane.Append("-- NTFS Partition -- - ---------");
  pane.Append("BootCode       (Hex) = " + BootCodeText(record.frame));
  pane.Append("OEMname              = " + FieldText(record.frame.oem_name));
  // Only part of the decoded BPB is shown: the FAT count, root entries, sectors per FAT and the
  // 16-bit and 32-bit sector totals are left out of this report.
  pane.Append(NumericLine("BytesPerSec          = ", bpb.bytes_per_sector, 1));
  pane.Append(NumericLine("SecPerClust          = ", bpb.sectors_per_cluster, 1));
  pane.Append(NumericLine("ReservedSectors      = ", bpb.reserved_sectors, 1));
  pane.Append(NumericLine("MediaDescriptor      = ", bpb.media_descriptor, 1));
  pane.Append(NumericLine("SectorsPerTrack      = ", bpb.sectors_per_track, 1));
  pane.Append(NumericLine("NumOfHeads           = ", bpb.heads, 1));
  pane.Append(NumericLine("HiddenSectors        = ", bpb.hidden_sectors, 4));
  // The value under this label is the volume's sector count from offset 40.
  pane.Append(SignedLine("SectorSize   (Int64) = ", record.total_sectors));
  pane.Append(SignedLine("MTFCluster   (Int64) = ", record.mft_cluster));
  pane.Append(SignedLine("MTFMirrorCluster  64 = ", record.mft_mirror_cluster));
  // The whole 32-bit word is shown as unsigned, so a signed byte F6h followed by zeros appears as
  // 246 and 00F6h. The same goes for the index block line.
  pane.Append(NumericLine("ClustersPerFileRec   = ", record.clusters_per_file_record, 4));
  pane.Append(NumericLine("ClustersPerIndexBlock= ", record.clusters_per_index_block, 4));
  // The serial takes two lines, decimal and then hex. The decimal is signed, so a serial with its
  // top bit set shows a minus sign, while the hex line keeps the bit pattern.
  pane.Append("SerialNumber         = " + Dec(static_cast<int64_t>(record.serial)));
  pane.Append("                     = ( " + Hex(record.serial, 4) + "h )");
  pane.Append(NumericLine("Checksum             = ", record.checksum, 4));
  pane.Append("BootSignature        = " + BootSignatureText(record.frame));
  return 0;
}

}  // namespace bootlens
