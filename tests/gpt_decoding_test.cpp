// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "bootsector/exfat_boot_record.h"
#include "diskio/little_endian.h"
#include "partitions/crc32.h"
#include "partitions/gpt_entry.h"
#include "partitions/gpt_header.h"
#include "partitions/gpt_type_names.h"
#include "partitions/guid.h"

namespace bootlens {
namespace {

// Feeds the GPT, CRC-32, GUID and exFAT boot record decoders bytes built in memory, so no disk is
// needed. Utf16 and HeaderSector build little-endian input. Most tests then compare decoded fields
// with known values, or change single bytes to see which ones a checksum or check covers. Bytes
// returns a view that owns nothing, so its text must outlive the use; a temporary passed inside
// one expression does.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(Crc32, MatchesTheStandardCheckValues) {
  EXPECT_EQ(Crc32(Bytes("")), 0u);
  EXPECT_EQ(Crc32(Bytes("123456789")), 0xCBF43926u);
  EXPECT_EQ(Crc32(Bytes("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
  // A finished CRC can be passed back in to continue it: "12345" then "6789" gives the same value
  // as one pass over "123456789".
  EXPECT_EQ(Crc32Update(Crc32(Bytes("12345")), Bytes("6789")), 0xCBF43926u);
}

TEST(Guid, TextSwapsTheFirstThreeGroupsOnly) {
  // The EFI System type as it lies on disk.
  const uint8_t stored[16] = {0x28, 0x73, 0x2A, 0xC1, 0x1F, 0xF8, 0xD2, 0x11,
                              0xBA, 0x4B, 0x00, 0xA0, 0xC9, 0x3E, 0xC9, 0x3B};
  const Guid guid = ReadGuid(stored);
  // The first three groups are little-endian on disk: 28 73 2A C1 reads as c12a7328, 1F F8 as
  // f81f, D2 11 as 11d2. The last eight bytes keep their order.
  EXPECT_EQ(GuidText(guid), "c12a7328-f81f-11d2-ba4b-00a0c93ec93b");
  EXPECT_EQ(GptTypeName(GuidText(guid)), "EFI System");
  EXPECT_FALSE(guid.IsZero());
  EXPECT_TRUE(Guid{}.IsZero());
  EXPECT_EQ(GptTypeName("01234567-89ab-cdef-0123-456789abcdef"), "");
}

std::vector<uint8_t> Utf16(const std::vector<uint16_t>& units) {
  std::vector<uint8_t> bytes(units.size() * 2);
  for (size_t i = 0; i < units.size(); ++i)
    WriteLe16(&bytes[2 * i], units[i]);
  return bytes;
}

TEST(GptEntryName, Utf16LeBecomesUtf8) {
  // The pair D83D DE00 joins to U+1F600: 10000h + (3Dh << 10) + 200h. A surrogate without its
  // partner becomes U+FFFD (EF BF BD), and the unit after it is still decoded.
  const struct {
    std::vector<uint16_t> units;
    std::string utf8;
  } cases[] = {
      {{'E', 'F', 'I', 0, 'x'}, "EFI"},        // ends at the first NUL
      {{'D', 0xF6, 'n'}, "D\xC3\xB6n"},        // two-byte UTF-8
      {{0x2603}, "\xE2\x98\x83"},              // three bytes
      {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},  // a surrogate pair
      {{0xDE00, 'a'},
       "\xEF\xBF\xBD"
       "a"},                             // a lone low surrogate
      {{'a', 0xD83D}, "a\xEF\xBF\xBD"},  // a high one at the end
  };
  for (const auto& c : cases)
    EXPECT_EQ(Utf16LeToUtf8(Utf16(c.units)), c.utf8);
}

TEST(GptEntry, DecodesFieldsAndAttributes) {
  std::array<uint8_t, 128> bytes{};
  const uint8_t basic_data[16] = {0xA2, 0xA0, 0xD0, 0xEB, 0xE5, 0xB9, 0x33, 0x44,
                                  0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7};
  std::memcpy(bytes.data(), basic_data, 16);
  // First byte of the unique GUID; its first group is little-endian, so the text starts with
  // 00000042.
  bytes[16] = 0x42;
  WriteLe64(&bytes[32], 2048);
  WriteLe64(&bytes[40], 4095);
  // 0x5 sets bits 0 and 2. The names are expected in ascending bit order: 0, 2, 50, 62, 63.
  WriteLe64(&bytes[48], (uint64_t{1} << 63) | (uint64_t{1} << 62) | 0x5 | (uint64_t{1} << 50));
  const auto name = Utf16({'D', 'a', 't', 'a'});
  std::memcpy(&bytes[56], name.data(), name.size());
  const GptEntry entry = DecodeGptEntry(bytes, 3);
  EXPECT_EQ(entry.number, 3u);
  EXPECT_TRUE(entry.Used());
  EXPECT_EQ(GptTypeName(GuidText(entry.type_guid)), "Microsoft basic data");
  EXPECT_EQ(GuidText(entry.unique_guid), "00000042-0000-0000-0000-000000000000");
  EXPECT_EQ(entry.first_lba, 2048u);
  EXPECT_EQ(entry.last_lba, 4095u);
  EXPECT_EQ(entry.name, "Data");
  EXPECT_EQ(GptAttributeNames(entry.attributes, entry.type_guid),
            (std::vector<std::string>{"required", "legacy BIOS bootable", "bit 50", "hidden",
                                      "no drive letter"}));
  // Bits 60-63 mean something only for Microsoft basic data.
  EXPECT_EQ(GptAttributeNames(uint64_t{1} << 63, Guid{}), std::vector<std::string>{"bit 63"});
}

std::vector<uint8_t> HeaderSector(uint32_t header_size) {
  std::vector<uint8_t> sector(512, 0);
  std::memcpy(sector.data(), "EFI PART", 8);
  WriteLe32(&sector[8], kGptRevision100);
  WriteLe32(&sector[12], header_size);
  WriteLe64(&sector[24], 1);
  WriteLe32(&sector[80], 128);
  WriteLe32(&sector[84], 128);
  // The CRC must be written last: it covers the fields above, with its own four bytes at 16 still
  // zero. Sizes outside 92 to 512 get none, and a size above 512 would read past the sector.
  if (header_size >= 92 && header_size <= 512)
    WriteLe32(&sector[16], Crc32({sector.data(), header_size}));
  return sector;
}

TEST(GptHeader, ChecksTheCrcOverTheHeaderSizeItStates) {
  const struct {
    uint32_t header_size;
    bool size_ok;
  } cases[] = {{92, true}, {512, true}, {91, false}, {513, false}, {0xFFFFFFFF, false}};
  for (const auto& c : cases) {
    const auto header = DecodeGptHeader(HeaderSector(c.header_size));
    // A bad stated size still yields a header; only the two flags report it.
    ASSERT_TRUE(header) << c.header_size;
    EXPECT_EQ(header->header_size_ok, c.size_ok) << c.header_size;
    EXPECT_EQ(header->header_crc_ok, c.size_ok) << c.header_size;
  }
  auto changed = HeaderSector(92);
  changed[40] = 1;  // a byte the CRC covers
  EXPECT_FALSE(DecodeGptHeader(changed)->header_crc_ok);
  auto beyond = HeaderSector(92);
  beyond[100] = 1;  // past the 92 bytes: not covered
  EXPECT_TRUE(DecodeGptHeader(beyond)->header_crc_ok);
  beyond[0] = 'X';
  EXPECT_FALSE(DecodeGptHeader(beyond));
  // One byte short of the 92-byte header, so nothing is decoded.
  EXPECT_FALSE(DecodeGptHeader(std::span<const uint8_t>(HeaderSector(92).data(), 91)));
}

TEST(ExfatBootRecord, ChecksumLeavesOutTheFieldsThatChangeInUse) {
  std::vector<uint8_t> region(512 * 11, 0x11);
  std::memcpy(&region[3], "EXFAT   ", 8);
  const uint32_t before = ExfatBootChecksum(region, 512);
  for (const size_t volatile_byte : {106, 107, 112}) {
    auto changed = region;
    changed[volatile_byte] ^= 0xFF;
    EXPECT_EQ(ExfatBootChecksum(changed, 512), before) << volatile_byte;
  }
  // The first and last bytes of the eleven sectors, and the neighbours of the skipped bytes 106,
  // 107 and 112, so a skip range one byte too wide fails.
  for (const size_t covered : {0, 105, 108, 113, 512 * 11 - 1}) {
    auto changed = region;
    changed[covered] ^= 0xFF;
    EXPECT_NE(ExfatBootChecksum(changed, 512), before) << covered;
  }
  // Sector 11 onwards is not summed.
  region.resize(512 * 12, 0x22);
  EXPECT_EQ(ExfatBootChecksum(region, 512), before);
}

TEST(ExfatBootRecord, DecodesOnlyExfat) {
  std::vector<uint8_t> sector(512, 0);
  std::memcpy(&sector[3], "EXFAT   ", 8);
  // The sector size is stored as a power of two: 1 << 12 = 4096.
  sector[108] = 12;
  WriteLe64(&sector[72], 4096);
  WriteLe32(&sector[100], 0x1234ABCD);
  WriteLe16(&sector[510], 0xAA55);
  const auto record = DecodeExfatBootRecord(sector);
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->must_be_zero_ok);
  EXPECT_EQ(record->BytesPerSector(), 4096u);
  EXPECT_EQ(record->volume_length, 4096u);
  EXPECT_EQ(record->volume_serial, 0x1234ABCDu);
  EXPECT_EQ(record->boot_signature, 0xAA55);
  // A shift of 13 would mean 8192, above exFAT's limit of 4096. The record is still decoded, with
  // 0 as its sector size.
  sector[108] = 13;
  EXPECT_EQ(DecodeExfatBootRecord(sector)->BytesPerSector(), 0u);
  sector[20] = 1;
  EXPECT_FALSE(DecodeExfatBootRecord(sector)->must_be_zero_ok);
  // The same bytes decoded a line earlier, so the name alone causes the rejection.
  std::memcpy(&sector[3], "NTFS    ", 8);
  EXPECT_FALSE(DecodeExfatBootRecord(sector));
}

}  // namespace
}  // namespace bootlens
