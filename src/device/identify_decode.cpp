// SPDX-License-Identifier: Apache-2.0
#include "device/identify_decode.h"

#include "device/drive_name_tables.h"
#include "device/identify_strings.h"
#include "diskio/little_endian.h"

namespace bootlens {
namespace {

// Identify words used here, by number.
constexpr size_t kSerialWord = 10;          // 10..19, 20 characters
constexpr size_t kFirmwareWord = 23;        // 23..26, 8 characters
constexpr size_t kModelWord = 27;           // 27..46, 40 characters
constexpr size_t kMaxSectorsPerBlock = 47;  // high byte vendor specific
constexpr size_t kSectors28Word = 60;       // 60..61
constexpr size_t kSataCapabilitiesWord = 76;
constexpr size_t kSataAdditionalWord = 77;
constexpr size_t kMajorVersionWord = 80;
constexpr size_t kMinorVersionWord = 81;
constexpr size_t kCommandSet1Word = 82;
constexpr size_t kCommandSet2Word = 83;
constexpr size_t kCommandSetEnabledWord = 85;
constexpr size_t kSectors48Word = 100;  // 100..103
constexpr size_t kSectorSizesWord = 106;
constexpr size_t kLogicalSectorWordsWord = 117;  // 117..118
constexpr size_t kTransportVersionWord = 222;

// A view that does not own the bytes: the buffer behind the span must outlive it.
class IdentifyData {
 public:
  explicit IdentifyData(std::span<const uint8_t, kIdentifyDataBytes> data) : data_(data) {}

  // Word n starts at byte 2n, and n is not range-checked; the wider reads below also need the
  // words after n to lie inside the data.
  uint16_t Word(size_t n) const { return ReadLe16(data_.data() + 2 * n); }
  uint32_t Dword(size_t n) const { return ReadLe32(data_.data() + 2 * n); }
  uint64_t Qword(size_t n) const { return ReadLe64(data_.data() + 2 * n); }
  bool Bit(size_t n, int bit) const { return ((Word(n) >> bit) & 1) != 0; }
  // Counts are in words, two characters each: 20 words of model give 40 characters before
  // trimming.
  std::string Text(size_t first_word, size_t words) const {
    return SwapPairsText(data_.subspan(2 * first_word, 2 * words));
  }

 private:
  std::span<const uint8_t, kIdentifyDataBytes> data_;
};

// Word 106: bit 12 says a logical sector is longer than 256 words (its length in words is
// in words 117..118), bit 13 that a physical sector holds 2^(bits 3..0) logical ones.
void DecodeSectorSizes(const IdentifyData& id, TDriveResult& result) {
  const uint16_t sizes = id.Word(kSectorSizesWord);
  // 512 bytes hold unless bit 12 is set. The length in words 117..118 counts 16-bit words, hence
  // the doubling to bytes below.
  uint64_t logical = 512;
  if ((sizes >> 12) & 1)
    logical = 2 * uint64_t{id.Dword(kLogicalSectorWordsWord)};
  uint64_t physical = logical;
  // With 0x6003, bit 13 is set and the low bits are 3, so 512 << 3 gives 4096. The 64-bit type has
  // room for the largest case, a 33-bit length shifted by 15.
  if ((sizes >> 13) & 1)
    physical = logical << (sizes & 0xF);
  // Sizes beyond 32 bits come only from nonsense words; they wrap rather than overflow.
  result.LogicalSectorSize = static_cast<int32_t>(static_cast<uint32_t>(logical));
  result.PhysicalSectorSize = static_cast<int32_t>(static_cast<uint32_t>(physical));
}

// The separators stay even when a part is empty, so an unnamed current speed leaves the text
// ending in "cur ".
std::string SataVersionText(const IdentifyData& id) {
  return SataVersionName(id.Word(kTransportVersionWord)) + ", max " +
         LinkSpeedName(id.Word(kSataCapabilitiesWord)) + ", cur " +
         CurrentLinkSpeedName(id.Word(kSataAdditionalWord));
}

}  // namespace

void DecodeIdentifyData(std::span<const uint8_t, kIdentifyDataBytes> data, TDriveResult& result) {
  const IdentifyData id(data);
  result.ModelNumber = id.Text(kModelWord, 20);
  // A serial already taken from the storage descriptor takes precedence over the identify one.
  if (result.SerialNumber.empty())
    result.SerialNumber = id.Text(kSerialWord, 10);
  result.FirmwareRevision = id.Text(kFirmwareWord, 4);
  // The 28-bit count and the 512-byte sizes are starting values, replaced below when the drive
  // reports 48-bit addressing.
  result.SectorCount = id.Dword(kSectors28Word);
  result.LogicalSectorSize = 512;
  result.PhysicalSectorSize = 512;
  result.VendorUnique = {id.Word(7), id.Word(8), id.Word(9),
                         static_cast<uint16_t>(id.Word(kMaxSectorsPerBlock) >> 8)};
  result.SmartSupport = id.Bit(kCommandSet1Word, 0);
  result.LBA48Support = id.Bit(kCommandSet2Word, 10);
  result.SmartEnabled = id.Bit(kCommandSetEnabledWord, 0);
  result.MajorVersion = id.Word(kMajorVersionWord);
  result.MinorVersion = id.Word(kMinorVersionWord);
  result.AtaStandard = AtaStandardName(id.Word(kMajorVersionWord));
  // A zero word leaves SataVersion as it was; building the text anyway would yield bare separators
  // without a version.
  if (id.Word(kTransportVersionWord) != 0)
    result.SataVersion = SataVersionText(id);
  // Word 106 is consulted only on this path, so a drive without 48-bit support keeps 512 for both
  // sizes.
  if (result.LBA48Support) {
    result.SectorCount = id.Qword(kSectors48Word);
    DecodeSectorSizes(id, result);
  }
  // Must follow the block above, which may change both factors. Going through uint32_t keeps a
  // size with its top bit set from being sign-extended. For example, 512 * 1000215216 sectors
  // gives 512110190592 bytes.
  result.DiskSize = uint64_t{static_cast<uint32_t>(result.LogicalSectorSize)} * result.SectorCount;
  for (size_t n = 0; n < kIdentifyWordCount; ++n)
    result.IdentifyWords[n] = id.Word(n);
}

}  // namespace bootlens
