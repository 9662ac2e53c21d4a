// SPDX-License-Identifier: Apache-2.0
#include "partitions/gpt_entry.h"

#include "diskio/little_endian.h"
#include "partitions/gpt_type_names.h"

namespace bootlens {
namespace {

// Turns the raw bytes of a GPT partition entry into a GptEntry and puts its attribute bits into
// words. The decoder reads fields at fixed offsets and passes the name field to the UTF-16
// converter, which builds its UTF-8 output one code point at a time. Attribute naming needs the
// type GUID as well, because the meaning of the top bits depends on the partition type.
constexpr size_t kNameOffset = 56;
constexpr size_t kNameBytes = 72;

void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::string Utf16LeToUtf8(std::span<const uint8_t> bytes) {
  constexpr uint32_t kReplacement = 0xFFFD;
  std::string out;
  // An odd trailing byte is dropped by the division.
  const size_t units = bytes.size() / 2;
  for (size_t i = 0; i < units; ++i) {
    const uint32_t unit = ReadLe16(bytes.data() + 2 * i);
    if (unit == 0)
      break;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
      const uint32_t low = ReadLe16(bytes.data() + 2 * (i + 1));
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half of a surrogate pair carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600.
        AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    AppendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
  }
  return out;
}

GptEntry DecodeGptEntry(std::span<const uint8_t> bytes, uint32_t number) {
  GptEntry entry;
  entry.number = number;
  // This one check covers every read below, since the name field ends at 56 + 72 = 128. A shorter
  // span yields an entry with only its number set, which Used() reports as unused.
  if (bytes.size() < kGptEntryMinBytes)
    return entry;
  const uint8_t* p = bytes.data();
  entry.type_guid = ReadGuid(p);
  entry.unique_guid = ReadGuid(p + 16);
  entry.first_lba = ReadLe64(p + 32);
  entry.last_lba = ReadLe64(p + 40);
  entry.attributes = ReadLe64(p + 48);
  entry.name = Utf16LeToUtf8(bytes.subspan(kNameOffset, kNameBytes));
  return entry;
}

std::vector<std::string> GptAttributeNames(uint64_t attributes, const Guid& type_guid) {
  // Compares with the exact text in the type name table, so rewording that name there would turn
  // bits 60 to 63 into plain "bit N".
  const bool basic_data = GptTypeName(GuidText(type_guid)) == "Microsoft basic data";
  std::vector<std::string> names;
  for (int bit = 0; bit < 64; ++bit) {
    if ((attributes >> bit & 1) == 0)
      continue;
    if (bit == 0) {
      names.push_back("required");
    } else if (bit == 1) {
      names.push_back("no block IO");
    } else if (bit == 2) {
      names.push_back("legacy BIOS bootable");
    } else if (basic_data && bit == 60) {
      names.push_back("read-only");
    } else if (basic_data && bit == 61) {
      names.push_back("shadow copy");
    } else if (basic_data && bit == 62) {
      names.push_back("hidden");
    } else if (basic_data && bit == 63) {
      names.push_back("no drive letter");
    } else {
      names.push_back("bit " + std::to_string(bit));
    }
  }
  return names;
}

}  // namespace bootlens
