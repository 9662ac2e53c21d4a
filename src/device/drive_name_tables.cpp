// SPDX-License-Identifier: Apache-2.0
#include "device/drive_name_tables.h"

#include <array>
#include <string_view>

namespace bootlens {
namespace {

// Turns numeric codes from storage descriptors and identify words into display text through fixed
// tables, keeping no state between calls. Plain codes index a table directly, while bit-coded
// words are first reduced to an index, either by their highest set bit or by cutting out a field.
// A text's position in its table is its code, so inserting, dropping or reordering entries changes
// what later codes mean. Codes without a text give an empty string or an "Unknown" text, depending
// on the function.
constexpr std::array<std::string_view, 18> kBusTypeNames = {
    "Unknown", "SCSI",  "ATAPI", "ATA",  "1394", "SSA", "Fibre",   "USB",
    "RAID",    "iSCSI", "SAS",   "SATA", "SD",   "MMC", "Virtual", "eFileBackedVirtual",
    "Spaces",  "NVMe"};

// Codes 10 and 11 hold empty entries so that 12 still lands on "RAID"; dropping them would shift
// every later name by two.
constexpr std::array<std::string_view, 18> kDeviceTypeNames = {
    "Disk",    "Tape",      "Printer", "Processor", "Worm",   "CD/DVD",
    "Scanner", "Optical",   "Jukebox", "Network",   "",       "",
    "RAID",    "Enclosure", "RBC",     "Card",      "Bridge", "Other"};

constexpr std::array<std::string_view, 11> kDriverErrorTexts = {
    "No error",
    "Error from IDE controller",
    "Invalid command flag",
    "Invalid command byte",
    "Bad buffer (null, invalid addr..)",
    "Drive number not valid",
    "Invalid IOCTL",
    "Could not lock user\"s buffer",
    "Some IDE Register not valid",
    "Invalid cmd flag set",
    "Cmd issued to device not present although drive number is valid"};

// Indexed by the highest set bit of word 80; bit 0 and bits 10 and up are not named.
constexpr std::array<std::string_view, 10> kAtaStandardNames = {"",
                                                                "ATA-1",
                                                                "ATA-2",
                                                                "ATA-3",
                                                                "ATA/ATAPI-4",
                                                                "ATA/ATAPI-5",
                                                                "ATA/ATAPI-6",
                                                                "ATA/ATAPI-7",
                                                                "ATA8-ACS",
                                                                "ACS-2"};

constexpr std::array<std::string_view, 7> kSataVersionNames = {
    "ATA8-AST", "\"SATA 1.0a", "SATA II Ext", "SATA 2.5", "SATA 2.6", "SATA 3.0", "SATA 3.1"};

// Indexed by the highest speed bit of word 76 and by the coded value of word 77 alike.
constexpr std::array<std::string_view, 4> kLinkSpeedNames = {"", "1.5 Gb/s", "3.0 Gb/s",
                                                             "6.0 Gb/s"};

template <size_t N>
std::string Entry(const std::array<std::string_view, N>& table, int64_t index) {
  // A negative code keeps its sign in the 64-bit index and is refused here instead of reaching the
  // table.
  if (index < 0 || static_cast<uint64_t>(index) >= N)
    return "";
  return std::string(table[static_cast<size_t>(index)]);
}

}  // namespace

std::string BusTypeName(int32_t bus_type) {
  return Entry(kBusTypeNames, bus_type);
}

std::string DeviceTypeName(int32_t device_type) {
  return Entry(kDeviceTypeNames, device_type);
}

std::string DriverErrorText(uint8_t driver_error) {
  // The byte is unsigned, so only the upper end needs a test: 10 gives the last text, 11 gives
  // "Unknown driver error 11".
  if (driver_error >= kDriverErrorTexts.size())
    return "Unknown driver error " + std::to_string(driver_error);
  return std::string(kDriverErrorTexts[driver_error]);
}

// Scans down from bit 15, so the first hit is the highest: 0x01F0 gives 8. A zero word and a word
// with only bit 0 set both give 0, so a caller that must tell them apart has to test for zero
// itself.
int HighestBitIndex(uint16_t word) {
  for (int bit = 15; bit >= 0; --bit) {
    if ((word >> bit) & 1)
      return bit;
  }
  return 0;
}

std::string AtaStandardName(uint16_t major_version) {
  const int bit = HighestBitIndex(major_version);
  // A result of 0 stands for a zero word as well as for bit 0 alone, and both are "Unknown".
  // 0x01F0 gives bit 8, "ATA8-ACS", while 0xFFFF gives bit 15 and is "Unknown" too.
  if (bit < 1 || bit > 9)
    return "Unknown";
  return std::string(kAtaStandardNames[static_cast<size_t>(bit)]);
}

std::string SataVersionName(uint16_t transport_version) {
  constexpr uint16_t kSerialTransport = 0x1;
  if ((transport_version >> 12) != kSerialTransport)
    return "";
  // The transport type must be masked off first, or its bit 12 would always be the highest. For
  // 0x103F the rest is 0x03F, highest bit 5, "SATA 3.0".
  return Entry(kSataVersionNames, HighestBitIndex(transport_version & 0x0FFF));
}

std::string LinkSpeedName(uint16_t sata_capabilities) {
  const uint16_t speeds = sata_capabilities & 0xFE;  // bit 0 is no speed
  if (speeds == 0)
    return "";
  return Entry(kLinkSpeedNames, HighestBitIndex(speeds));
}

std::string CurrentLinkSpeedName(uint16_t sata_additional_capabilities) {
  // The field is a number, not a set of flags: 0x0006 shifts down to 3, "6.0 Gb/s", whereas its
  // highest set bit would wrongly pick "3.0 Gb/s". Values 4 to 7 fall past the table and give an
  // empty text.
  return Entry(kLinkSpeedNames, (sata_additional_capabilities >> 1) & 0x7);
}

}  // namespace bootlens
