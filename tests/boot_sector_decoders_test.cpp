// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "bootsector/fat16_boot_sector.h"
#include "bootsector/fat32_boot_sector.h"
#include "bootsector/generic_boot_sector.h"
#include "bootsector/ntfs_boot_sector.h"
#include "diskio/little_endian.h"
#include "test_disk_image.h"
#include "text/memory_pane.h"

namespace bootlens {
namespace {

// Builds boot sectors byte by byte in memory and compares the text that the generic, FAT16, FAT32
// and NTFS decoders append to a MemoryPane. The helper below returns a filled-in FAT16 sector that
// several tests share, some after changing a field; the others start from zeros and set the bytes
// they need. A pane keeps what was appended before, so line numbers count from its first line and
// a test that needs numbering from 0 takes a new pane. Expected strings include tabs, padding and
// digit counts, so a change in spacing alone fails here.
SectorBuffer TypicalFat16() {
  // Bytes not written below must be zero: the FAT16 test expects byte 37, for example, to print as
  // Reserved = 0.
  SectorBuffer s{};
  s[0] = 0xEB;
  s[1] = 0x3C;
  s[2] = 0x90;
  test::PutText(s, 3, "MSDOS5.0");
  WriteLe16(&s[11], 512);
  s[13] = 4;
  WriteLe16(&s[14], 1);
  s[16] = 2;
  WriteLe16(&s[17], 512);
  // The 16-bit sector count stays 0 because 1048576 sectors do not fit in it; the 32-bit field at
  // byte 32 holds the count.
  WriteLe16(&s[19], 0);
  s[21] = 0xF8;
  WriteLe16(&s[22], 256);
  WriteLe16(&s[24], 63);
  WriteLe16(&s[26], 255);
  WriteLe32(&s[28], 63);
  WriteLe32(&s[32], 1048576);
  s[36] = 0x80;
  s[38] = 0x29;
  WriteLe32(&s[39], 0x0000ABCD);
  // Names are padded with spaces to their fixed widths, 11 bytes here and 8 at byte 54, and the
  // decoders must keep those trailing spaces.
  test::PutText(s, 43, "NO NAME    ");
  test::PutText(s, 54, "FAT16   ");
  test::PutSignature(s);
  return s;
}

TEST(GenericBootSector, AllZeroSectorGivesTwentyTwoLines) {
  MemoryPane pane;
  ShowBootSector(pane, SectorBuffer{});
  ShowBootSector(pane, SectorBuffer{});
  ASSERT_EQ(pane.Count(), 44);
  EXPECT_EQ(pane.Line(0), "OEMstring            = ");
  EXPECT_EQ(pane.Line(1), "Bytes Per Sector     = 00h");
  EXPECT_EQ(pane.Line(2), "-- BIOS parameter block ----------------------");
  EXPECT_EQ(pane.Line(3), "BytesPerSec          = 0\t( 0h )");
  // 32-bit fields pad their hex to four digits even for 0, while the 16-bit BytesPerSec above
  // prints a single digit.
  EXPECT_EQ(pane.Line(13), "HiddenSectors        = 0\t( 0000h )");
  EXPECT_EQ(pane.Line(14), "NumSectorsFatBig     = 0\t( 0000h )");
  EXPECT_EQ(pane.Line(15), "-- Extended BIOS Parameter Block -------------");
  EXPECT_EQ(pane.Line(20), "VolumeName           = ");
  EXPECT_EQ(pane.Line(21), "FATName              = ");
}

TEST(GenericBootSector, ValuesKeepTheirWidthAndStayUnsigned) {
  SectorBuffer s = TypicalFat16();
  // With all 32 bits set, a signed conversion would print -1; the test wants 4294967295. It also
  // shows that four hex digits are a minimum and not a limit: 63 becomes 003Fh, but this value
  // keeps all eight digits.
  WriteLe32(&s[32], 0xFFFFFFFF);
  WriteLe16(&s[11], 128);
  MemoryPane pane;
  ShowBootSector(pane, s);
  EXPECT_EQ(pane.Line(1), "Bytes Per Sector     = 80h");
  EXPECT_EQ(pane.Line(13), "HiddenSectors        = 63\t( 003Fh )");
  EXPECT_EQ(pane.Line(14), "NumSectorsFatBig     = 4294967295\t( FFFFFFFFh )");
  EXPECT_EQ(pane.Line(19), "SerialNumberID       = 43981\t( ABCDh )");
  EXPECT_EQ(pane.Line(20), "VolumeName           = NO NAME    ");
}

// The gap between decimal and hex is a tab on some lines and two to four spaces on those from
// MaxRootEntries to HiddenSectors. The whole list is compared, so making the gaps uniform in the
// decoder breaks this test.
TEST(Fat16BootSector, SeparatorsDifferFromLineToLine) {
  MemoryPane pane;
  // A line already in the pane must stay first, ahead of the decoder's own heading.
  pane.Append("-- FAT16 --");
  ShowFat16BootSector(pane, TypicalFat16(), 0x06);
  const std::vector<std::string> expected = {"-- FAT16 --",
                                             "-- FAT Partition --- - FAT16",
                                             "BootCode       (Hex) = EB 3C 90",
                                             "OEMname              = MSDOS5.0",
                                             "BytesPerSec          = 512\t( 200h )",
                                             "SecPerClust          = 4\t( 4h )",
                                             "ReservedSectors      = 1\t( 1h )",
                                             "NumOfFatCopies       = 2\t( 2h )",
                                             "MaxRootEntries       = 512    ( 200h )",
                                             "NumSectorsFatOld     = 0  ( 0h )",
                                             "MediaDescriptor      = 248  ( F8h )",
                                             "SectorsPerFatOld     = 256   ( 100h )",
                                             "SectorsPerTrack      = 63   ( 3Fh )",
                                             "NumOfHeads           = 255   ( FFh )",
                                             "HiddenSectors        = 63   ( 003Fh )",
                                             "NumSectorsFatBig     = 1048576\t( 100000h )",
                                             "PhysDriveNumber      = 128\t( 80h )",
                                             "Reserved             = 0\t( 0h )",
                                             "ExtendedBootSign     = 41\t( 29h )",
                                             "SerialNumberID       = 43981\t( ABCDh )",
                                             "VolumeName           = NO NAME    ",
                                             "FATName              = FAT16   ",
                                             "BootSignature        = AA55"};
  EXPECT_EQ(pane.Lines(), expected);
}

// Type FFh yields no name, so the heading ends right after the dash and its space. A sector
// without a signature is still decoded in full: all 22 lines appear and the signature prints as
// 0000.
TEST(Fat16BootSector, TypeWithoutShortNameAndZeroSector) {
  MemoryPane pane;
  ShowFat16BootSector(pane, SectorBuffer{}, 0xFF);
  ASSERT_EQ(pane.Count(), 22);
  EXPECT_EQ(pane.Line(0), "-- FAT Partition --- - ");
  EXPECT_EQ(pane.Line(1), "BootCode       (Hex) = 00 00 00");
  EXPECT_EQ(pane.Line(2), "OEMname              = ");
  EXPECT_EQ(pane.Line(21), "BootSignature        = 0000");
}

TEST(Fat32BootSector, ExtendedFieldsUseFourDigits) {
  SectorBuffer s{};
  WriteLe32(&s[44], 2);
  WriteLe16(&s[48], 1);
  WriteLe16(&s[50], 6);
  // Bytes 64 and 65 are expected as one little-endian number: 80h + 01h x 256 = 384, shown as
  // 0180h.
  s[64] = 0x80;
  s[65] = 0x01;
  s[66] = 0x29;
  // The top bit is set so that a signed conversion would show up as a negative serial number
  // instead of 4026531840.
  WriteLe32(&s[67], 0xF0000000);
  test::PutText(s, 71, "VOLUME32   ");
  test::PutText(s, 82, "FAT32   ");
  test::PutSignature(s);
  MemoryPane pane;
  ShowFat32BootSector(pane, s, 0x0C);
  ASSERT_EQ(pane.Count(), 29);
  EXPECT_EQ(pane.Line(0), "-- FAT Partition --- - FAT32 (LBA)");
  EXPECT_EQ(pane.Line(3), "-- BIOS parameter block");
  EXPECT_EQ(pane.Line(16), "-- Extended BIOS Parameter Block");
  EXPECT_EQ(pane.Line(19), "FAT32Version         = 0\t( 0000h )");
  EXPECT_EQ(pane.Line(20), "RootDirStartCluster  = 2\t( 0002h )");
  EXPECT_EQ(pane.Line(21), "FileSystemInfoSectNum= 1\t( 0001h )");
  EXPECT_EQ(pane.Line(22), "BackupSec            = 6\t( 0006h )");
  EXPECT_EQ(pane.Line(23), "DriveNumber          = 384\t( 0180h )");
  EXPECT_EQ(pane.Line(24), "ExtendedSignature    = 41\t( 0029h )");
  EXPECT_EQ(pane.Line(25), "SerialNumber         = 4026531840\t( F0000000h )");
  EXPECT_EQ(pane.Line(26), "VolumeName           = VOLUME32   ");
  EXPECT_EQ(pane.Line(27), "FATName              = FAT32   ");
  EXPECT_EQ(pane.Line(28), "BootSignature        = AA55");
}

// The heading follows the type byte passed in, here 0Eh, while the field offsets follow the
// decoder that was called. A mismatch between the two is not rejected; the bytes are simply read
// at the FAT32 positions.
TEST(Fat32BootSector, Fat16RecordIsReadWithTheFat32Layout) {
  MemoryPane pane;
  ShowFat32BootSector(pane, TypicalFat16(), 0x0E);
  EXPECT_EQ(pane.Line(0), "-- FAT Partition --- - FAT16 (LBA)");
  // Bytes 36..39: drive 80h, reserved 0, signature 29h, first serial byte CDh.
  EXPECT_EQ(pane.Line(17), "SectorsPerFat32      = 3442016384\t( CD290080h )");
}

// The 64-bit fields print a signed decimal next to the unchanged bits in hex. The serial number
// takes two lines, decimal first and hex below it, which shifts the checksum and signature down by
// one.
TEST(NtfsBootSector, SignedFieldsShowSignAndBitPattern) {
  SectorBuffer s{};
  s[0] = 0xEB;
  s[1] = 0x52;
  s[2] = 0x90;
  test::PutText(s, 3, "NTFS    ");
  WriteLe16(&s[11], 512);
  s[13] = 8;
  s[21] = 0xF8;
  WriteLe32(&s[28], 2048);
  WriteLe64(&s[40], 209713151);
  WriteLe64(&s[48], 786432);
  WriteLe64(&s[56], 2);
  // F6h has its top bit set but must print as 246, padded to 00F6h, and not as a negative number.
  s[64] = 0xF6;
  s[68] = 0x01;
  WriteLe64(&s[72], 0xE8C4F2A19B3D5061ull);
  test::PutSignature(s);
  MemoryPane pane;
  ShowNtfsBootSector(pane, s);
  const std::vector<std::string> expected = {"-- NTFS Partition -- - ---------",
                                             "BootCode       (Hex) = EB 52 90",
                                             "OEMname              = NTFS    ",
                                             "BytesPerSec          = 512\t( 200h )",
                                             "SecPerClust          = 8\t( 8h )",
                                             "ReservedSectors      = 0\t( 0h )",
                                             "MediaDescriptor      = 248\t( F8h )",
                                             "SectorsPerTrack      = 0\t( 0h )",
                                             "NumOfHeads           = 0\t( 0h )",
                                             "HiddenSectors        = 2048\t( 0800h )",
                                             "SectorSize   (Int64) = 209713151\t( C7FF7FFh )",
                                             "MTFCluster   (Int64) = 786432\t( C0000h )",
                                             "MTFMirrorCluster  64 = 2\t( 0002h )",
                                             "ClustersPerFileRec   = 246\t( 00F6h )",
                                             "ClustersPerIndexBlock= 1\t( 0001h )",
                                             "SerialNumber         = -1673946385566838687",
                                             "                     = ( E8C4F2A19B3D5061h )",
                                             "Checksum             = 0\t( 0000h )",
                                             "BootSignature        = AA55"};
  EXPECT_EQ(pane.Lines(), expected);

  // This serial number has its top bit clear, so its decimal is positive, unlike the first one.
  // All bits set in the field at byte 40 must give -1 with sixteen F digits.
  WriteLe64(&s[72], 0x1A2B3C4D5E6F7081ull);
  WriteLe64(&s[40], 0xFFFFFFFFFFFFFFFFull);
  MemoryPane second;
  ShowNtfsBootSector(second, s);
  EXPECT_EQ(second.Line(10), "SectorSize   (Int64) = -1\t( FFFFFFFFFFFFFFFFh )");
  EXPECT_EQ(second.Line(15), "SerialNumber         = 1885667171979194497");
  EXPECT_EQ(second.Line(16), "                     = ( 1A2B3C4D5E6F7081h )");
}

}  // namespace
}  // namespace bootlens
