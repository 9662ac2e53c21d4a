// SPDX-License-Identifier: Apache-2.0
#include "sample_disks.h"

#include "diskio/little_endian.h"
#include "test_disk_image.h"

namespace bootlens::test {
namespace {

// Builds small MBR disks in memory, with boot records that agree or deliberately disagree with the
// partition table. Each disk function describes its entries and hands them to DiskWith, which lays
// out the table and, when asked, adds the three boot sectors. The two FAT builders extend a common
// base, while the NTFS one starts from zeros.
constexpr uint64_t kDiskSectors = 256;

// The BIOS parameter block shared by FAT16 and FAT32 boot sectors.
SectorBuffer FatBootSector(uint32_t hidden_sectors, uint32_t sectors, uint8_t jump) {
  SectorBuffer s{};
  s[0] = 0xEB;
  // The jump is counted from byte 2: 0x3C leads to byte 62 for FAT16 and 0x58 to byte 90 for
  // FAT32, each just after the type text.
  s[1] = jump;
  s[2] = 0x90;
  PutText(s, 3, "MSDOS5.0");
  WriteLe16(s.data() + 11, 512);
  s[13] = 1;                     // sectors per cluster
  s[16] = 2;                     // FAT copies
  s[21] = 0xF8;                  // fixed disk
  WriteLe16(s.data() + 24, 63);  // sectors per track
  WriteLe16(s.data() + 26, 255);
  WriteLe32(s.data() + 28, hidden_sectors);
  // The 16-bit total at offset 19 stays zero, which sends readers to this 32-bit one.
  WriteLe32(s.data() + 32, sectors);
  PutSignature(s);
  return s;
}

// Boot records go to the fixed starts whatever the entries say, so a caller can make an entry
// disagree with the sector beneath it.
std::vector<uint8_t> DiskWith(const std::vector<EntrySpec>& entries, bool boot_records) {
  DiskBytes disk = MbrDisk(entries, kDiskSectors);
  if (boot_records) {
    disk.PutSector(kFat16Start, Fat16BootSector(kFat16Start, kPartitionSectors));
    disk.PutSector(kNtfsStart, NtfsBootSector(kNtfsStart, kPartitionSectors));
    disk.PutSector(kFat32Start, Fat32BootSector(kFat32Start, kPartitionSectors));
  }
  return disk.bytes();
}

EntrySpec Entry(uint8_t type, uint32_t start, uint8_t boot_flag = 0) {
  EntrySpec entry;
  entry.boot_flag = boot_flag;
  entry.type = type;
  entry.start = start;
  entry.size = kPartitionSectors;
  return entry;
}

}  // namespace

SectorBuffer Fat16BootSector(uint32_t hidden_sectors, uint32_t sectors) {
  SectorBuffer s = FatBootSector(hidden_sectors, sectors, 0x3C);
  WriteLe16(s.data() + 14, 1);    // reserved sectors
  WriteLe16(s.data() + 17, 512);  // root entries
  WriteLe16(s.data() + 22, 1);    // sectors per FAT
  s[36] = 0x80;
  s[38] = 0x29;
  WriteLe32(s.data() + 39, 0x1A2B3C4D);
  PutText(s, 43, "FIXTURE16  ");
  PutText(s, 54, "FAT16   ");
  return s;
}

SectorBuffer Fat32BootSector(uint32_t hidden_sectors, uint32_t sectors) {
  SectorBuffer s = FatBootSector(hidden_sectors, sectors, 0x58);
  WriteLe16(s.data() + 14, 32);  // reserved sectors
  // The 16-bit FAT size at offset 22 stays zero, as FAT32 requires.
  WriteLe32(s.data() + 36, 1);   // sectors per FAT
  WriteLe32(s.data() + 44, 2);   // root directory cluster
  WriteLe16(s.data() + 48, 1);   // FSInfo sector
  WriteLe16(s.data() + 50, 6);   // backup boot sector
  s[64] = 0x80;
  s[66] = 0x29;
  WriteLe32(s.data() + 67, 0x5E6F7081);
  PutText(s, 71, "FIXTURE32  ");
  PutText(s, 82, "FAT32   ");
  return s;
}

SectorBuffer NtfsBootSector(uint32_t hidden_sectors, uint32_t sectors) {
  SectorBuffer s{};
  s[0] = 0xEB;
  s[1] = 0x52;
  s[2] = 0x90;
  PutText(s, 3, "NTFS    ");
  WriteLe16(s.data() + 11, 512);
  s[13] = 8;
  s[21] = 0xF8;
  WriteLe16(s.data() + 24, 63);
  WriteLe16(s.data() + 26, 255);
  WriteLe32(s.data() + 28, hidden_sectors);
  s[36] = 0x80;
  s[38] = 0x80;
  // NTFS leaves the volume's last sector, home of the backup boot sector, out of its total: 64
  // sectors give 63. The count must not be zero, or the subtraction wraps.
  WriteLe64(s.data() + 40, sectors - 1);
  WriteLe64(s.data() + 48, 4);  // $MFT cluster
  WriteLe64(s.data() + 56, 2);  // $MFTMirr cluster
  // As a signed byte this is -10, and a negative value means 2^10 bytes, not a number of clusters.
  s[64] = 0xF6;                 // 1024-byte file records
  s[68] = 1;                    // clusters per index block
  WriteLe64(s.data() + 72, 0x0123456789ABCDEFull);
  PutSignature(s);
  return s;
}

std::vector<uint8_t> ThreePartitionDisk() {
  return DiskWith(
      {Entry(0x06, kFat16Start, 0x80), Entry(0x07, kNtfsStart), Entry(0x0C, kFat32Start)}, true);
}

std::vector<uint8_t> MismatchedTypeDisk() {
  return DiskWith({Entry(0x07, kFat16Start), Entry(0x07, kNtfsStart), Entry(0x0C, kFat32Start)},
                  true);
}

std::vector<uint8_t> GptProtectiveDisk() {
  EntrySpec protective;
  protective.type = 0xEE;
  protective.start = 1;
  // Starting at sector 1, 255 sectors reach the last one, 255.
  protective.size = static_cast<uint32_t>(kDiskSectors - 1);
  return DiskWith({protective}, false);
}

std::vector<uint8_t> UnreadablePartitionTwoDisk() {
  // Sector 100000 is far past the last one, 255, while the NTFS boot record still sits at 127.
  return DiskWith({Entry(0x06, kFat16Start, 0x80), Entry(0x07, 100000), Entry(0x0C, kFat32Start)},
                  true);
}

}  // namespace bootlens::test
