// SPDX-License-Identifier: Apache-2.0
#include "health/identify_health.h"

#include "device/identify_strings.h"
#include "diskio/little_endian.h"
#include "health/drive_text.h"

namespace bootlens {
namespace {

// Turns the words of an ATA IDENTIFY DEVICE block into the identity, S.M.A.R.T., host protected
// area and size facts of a health report. The constants are indices of 16-bit words, so each read
// doubles them to get a byte offset. Flags and sector sizes are taken only after a validity check,
// and the capacity comes last because it needs the sector size decoded before it.
constexpr size_t kSerialWord = 10;
constexpr size_t kFirmwareWord = 23;
constexpr size_t kModelWord = 27;
constexpr size_t kSectors28Word = 60;
constexpr size_t kCommandSet1Word = 82;
constexpr size_t kCommandSet2Word = 83;
constexpr size_t kCommandSetEnabledWord = 85;
constexpr size_t kCommandSetDefaultWord = 87;
constexpr size_t kSectors48Word = 100;
constexpr size_t kSectorSizesWord = 106;
constexpr size_t kLogicalSectorWordsWord = 117;

// The largest logical sector a drive can sensibly have; longer ones are nonsense words.
constexpr uint64_t kMaxLogicalSectorBytes = 64 * 1024;

uint16_t Word(std::span<const uint8_t, kIdentifyDataBytes> data, size_t n) {
  return ReadLe16(data.data() + 2 * n);
}

// A word the drive leaves at 0000h or FFFFh has 00b or 11b in its top two bits and is turned down;
// 4001h passes.
bool IsMarkedValid(uint16_t word) {
  return (word >> 14) == 0x1;
}

// ATA text keeps the first character of each pair in the high byte, hence the swap before the
// conversion. Word 27 with 20 words covers bytes 54 to 93.
std::string Text(std::span<const uint8_t, kIdentifyDataBytes> data, size_t word, size_t words) {
  return DriveTextUtf8(SwapPairsText(data.subspan(2 * word, 2 * words)));
}

}  // namespace

IdentifyHealthFacts DecodeIdentifyForHealth(std::span<const uint8_t, kIdentifyDataBytes> data) {
  IdentifyHealthFacts facts;
  HealthIdentity& identity = facts.identity;
  identity.model = Text(data, kModelWord, 20);
  identity.serial = Text(data, kSerialWord, 10);
  identity.firmware = Text(data, kFirmwareWord, 4);

  const bool command_sets_valid = IsMarkedValid(Word(data, kCommandSet2Word));
  const bool enabled_valid = IsMarkedValid(Word(data, kCommandSetDefaultWord));
  if (command_sets_valid)
    facts.smart_supported = (Word(data, kCommandSet1Word) & 0x01) != 0;
  if (enabled_valid)
    facts.smart_enabled = (Word(data, kCommandSetEnabledWord) & 0x01) != 0;
  constexpr uint16_t kHostProtectedArea = 1 << 10;
  if (command_sets_valid)
    facts.hpa_supported = (Word(data, kCommandSet1Word) & kHostProtectedArea) != 0;
  if (enabled_valid)
    facts.hpa_enabled = (Word(data, kCommandSetEnabledWord) & kHostProtectedArea) != 0;

  const uint16_t sizes = Word(data, kSectorSizesWord);
  if (IsMarkedValid(sizes)) {
    uint64_t logical = 512;
    // Words 117 and 118 count 16-bit words, so 2048 means 4096 bytes. Widening before doubling
    // keeps the product from wrapping at 32 bits.
    if ((sizes >> 12) & 1)
      logical = 2 * uint64_t{ReadLe32(data.data() + 2 * kLogicalSectorWordsWord)};
    uint64_t physical = logical;
    // The low four bits are a power of two: 6003h gives 512 << 3, a physical sector of 4096 bytes.
    if ((sizes >> 13) & 1)
      physical = logical << (sizes & 0xF);
    if (logical >= 512 && logical <= kMaxLogicalSectorBytes && physical <= 1u << 24) {
      identity.logical_sector_bytes = static_cast<uint32_t>(logical);
      identity.physical_sector_bytes = static_cast<uint32_t>(physical);
    }
  }
  const bool lba48 = command_sets_valid && ((Word(data, kCommandSet2Word) >> 10) & 1) != 0;
  const uint64_t sectors = lba48 ? ReadLe64(data.data() + 2 * kSectors48Word)
                                 : ReadLe32(data.data() + 2 * kSectors28Word);
  facts.lba48 = lba48;
  facts.user_sectors = sectors;
  // Drives from before the sector-size word all had 512-byte sectors.
  const uint64_t sector_bytes = identity.logical_sector_bytes.value_or(512);
  // Dividing the limit tests for overflow without causing it; a zero or overflowing count leaves
  // the capacity unset.
  if (sectors != 0 && sectors <= UINT64_MAX / sector_bytes)
    identity.capacity_bytes = sectors * sector_bytes;
  return facts;
}

}  // namespace bootlens
