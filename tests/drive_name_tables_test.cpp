// SPDX-License-Identifier: Apache-2.0
#include "device/drive_name_tables.h"

#include <gtest/gtest.h>

namespace bootlens {
namespace {

// Pins lookups that turn raw IDENTIFY words and system codes into display text. They keep no state
// between calls, so the cases can stand in any order. The version words are read by their highest
// set bit: 0x007E ends at bit 6 and gives ATA/ATAPI-6, while 0x07F0 ends at bit 10, which has no
// name here. How a code without a name is shown differs by table: "Unknown", an empty text or a
// sentence with the number.
TEST(DriveNameTables, AtaStandardByHighestBitOfWord80) {
  struct Case {
    uint16_t word;
    const char* name;
  } cases[] = {{0x0000, "Unknown"},  {0x0001, "Unknown"},     {0x0002, "ATA-1"},
               {0x0006, "ATA-2"},    {0x007E, "ATA/ATAPI-6"}, {0x00F0, "ATA/ATAPI-7"},
               {0x01F0, "ATA8-ACS"}, {0x03FC, "ACS-2"},       {0x07F0, "Unknown"},
               {0x0FE0, "Unknown"},  {0xFFFF, "Unknown"}};
  for (const auto& c : cases)
    EXPECT_EQ(AtaStandardName(c.word), c.name) << std::hex << c.word;
}

// The top four bits must be 1 before the version bits count. 0x107F has bit 6 as its highest
// version bit and gives SATA 3.1, while 0x0040 and 0x2040 have the same bit set under another
// transport and give an empty text.
TEST(DriveNameTables, SataVersionOnlyForSerialTransport) {
  struct Case {
    uint16_t word;
    const char* name;
  } cases[] = {{0x1000, "ATA8-AST"},
               {0x1001, "ATA8-AST"},
               {0x1002, "\"SATA 1.0a"},
               {0x1007, "SATA II Ext"},
               {0x101F, "SATA 2.6"},
               {0x107F, "SATA 3.1"},
               {0x10FF, ""},
               {0x0040, ""},
               {0x2040, ""},
               {0xFFFF, ""}};
  for (const auto& c : cases)
    EXPECT_EQ(SataVersionName(c.word), c.name) << std::hex << c.word;
  // The leading quote mark is part of the name and is counted in the 10 characters.
  EXPECT_EQ(SataVersionName(0x1002).size(), 10u);
}

TEST(DriveNameTables, LinkSpeeds) {
  struct Case {
    uint16_t word;
    const char* supported;  // word 76: one bit per speed
    const char* current;    // word 77: coded value in bits 3..1
  } cases[] = {
      {0x0000, "", ""},
      {0x0001, "", ""},
      {0x0002, "1.5 Gb/s", "1.5 Gb/s"},
      {0x0004, "3.0 Gb/s", "3.0 Gb/s"},
      {0x0006, "3.0 Gb/s", "6.0 Gb/s"},  // a 6 Gb/s link is value 3, not bit 3
      {0x000E, "6.0 Gb/s", ""},
      {0x670E, "6.0 Gb/s", ""},
      {0x0010, "", ""},
      {0xFFFF, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LinkSpeedName(c.word), c.supported) << std::hex << c.word;
    EXPECT_EQ(CurrentLinkSpeedName(c.word), c.current) << std::hex << c.word;
  }
}

TEST(DriveNameTables, BusDeviceAndDriverErrorNames) {
  EXPECT_EQ(BusTypeName(0), "Unknown");
  EXPECT_EQ(BusTypeName(3), "ATA");
  EXPECT_EQ(BusTypeName(15), "eFileBackedVirtual");
  EXPECT_EQ(BusTypeName(16), "Spaces");
  EXPECT_EQ(BusTypeName(17), "NVMe");
  EXPECT_EQ(BusTypeName(18), "");
  EXPECT_EQ(BusTypeName(-1), "");
  EXPECT_EQ(DeviceTypeName(5), "CD/DVD");
  EXPECT_EQ(DeviceTypeName(9), "Network");
  // Codes 10 and 11 are gaps inside the table's range, so a bounds check alone would not give the
  // empty text.
  EXPECT_EQ(DeviceTypeName(10), "");
  EXPECT_EQ(DeviceTypeName(11), "");
  EXPECT_EQ(DeviceTypeName(12), "RAID");
  EXPECT_EQ(DeviceTypeName(17), "Other");
  EXPECT_EQ(DeviceTypeName(18), "");
  EXPECT_EQ(DriverErrorText(0), "No error");
  EXPECT_EQ(DriverErrorText(7), "Could not lock user\"s buffer");
  EXPECT_EQ(DriverErrorText(10), "Cmd issued to device not present although drive number is valid");
  EXPECT_EQ(DriverErrorText(11), "Unknown driver error 11");
}

TEST(DriveNameTables, HighestBitIndex) {
  // Zero has no set bit but shares index 0 with the word 1, so a caller that must tell them apart
  // has to test for zero itself.
  EXPECT_EQ(HighestBitIndex(0), 0);
  EXPECT_EQ(HighestBitIndex(1), 0);
  EXPECT_EQ(HighestBitIndex(0x0300), 9);
  EXPECT_EQ(HighestBitIndex(0x8001), 15);
}

}  // namespace
}  // namespace bootlens
