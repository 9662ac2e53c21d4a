#include "bootsector/ntfs_boot_sector.h"

#include "bootsector/boot_sector_lines.h"
#include "diskio/little_endian.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// A signed 64-bit field: decimal with its sign, hex as the two's-complement bit pattern.
std::string SignedLine(const std::string& label, uint64_t bits) {
  return label + Dec(static_cast<int64_t>(bits)) + kTab + "( " + Hex(bits, 4) + "h )";
}

}  // namespace

int32_t ShowNtfsBootSector(TextPane& pane, const SectorBuffer& s) {
  const uint8_t* p = s.data();
  pane.Append("-- NTFS Partition -- - ---------");
  pane.Append("BootCode       (Hex) = " + BootCodeText(s));
  pane.Append("OEMname              = " + FieldText(s, 3, 8));
  pane.Append(NumericLine("BytesPerSec          = ", ReadLe16(p + 11), 1));
  pane.Append(NumericLine("SecPerClust          = ", p[13], 1));
  pane.Append(NumericLine("ReservedSectors      = ", ReadLe16(p + 14), 1));
  pane.Append(NumericLine("MediaDescriptor      = ", p[21], 1));
  pane.Append(NumericLine("SectorsPerTrack      = ", ReadLe16(p + 24), 1));
  pane.Append(NumericLine("NumOfHeads           = ", ReadLe16(p + 26), 1));
  pane.Append(NumericLine("HiddenSectors        = ", ReadLe32(p + 28), 4));
  pane.Append(SignedLine("SectorSize   (Int64) = ", ReadLe64(p + 40)));
  pane.Append(SignedLine("MTFCluster   (Int64) = ", ReadLe64(p + 48)));
  pane.Append(SignedLine("MTFMirrorCluster  64 = ", ReadLe64(p + 56)));
  pane.Append(NumericLine("ClustersPerFileRec   = ", ReadLe32(p + 64), 4));
  pane.Append(NumericLine("ClustersPerIndexBlock= ", ReadLe32(p + 68), 4));
  const uint64_t serial = ReadLe64(p + 72);
  pane.Append("SerialNumber         = " + Dec(static_cast<int64_t>(serial)));
  pane.Append("                     = ( " + Hex(serial, 4) + "h )");
  pane.Append(NumericLine("Checksum             = ", ReadLe32(p + 80), 4));
  pane.Append("BootSignature        = " + BootSignatureText(s));
  return 0;
}

}  // namespace bootlens
