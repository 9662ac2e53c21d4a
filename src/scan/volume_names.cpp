// SPDX-License-Identifier: Apache-2.0
#include "scan/volume_names.h"

#include <algorithm>

#include "bootsector/bios_parameter_block.h"
#include "diskio/little_endian.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Printable text up to the first NUL, blanks trimmed.
std::string TextField(std::span<const uint8_t> bytes, size_t offset, size_t length) {
  // A field that would run past the end gives an empty text, so a short span loses single names
  // and is not read out of bounds.
  if (offset + length > bytes.size())
    return {};
  const uint8_t* p = bytes.data() + offset;
  // Without a NUL the search ends at p + length, and the whole field counts as used.
  const size_t used = static_cast<size_t>(std::find(p, p + length, 0) - p);
  return TrimmedFieldText(p, used);
}

// A 16-byte UUID in its big-endian text form, as Linux tools print it.
std::string UuidText(std::span<const uint8_t> bytes, size_t offset) {
  if (offset + 16 > bytes.size())
    return {};
  std::string text;
  for (size_t i = 0; i < 16; ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give the usual groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10)
      text += '-';
    static constexpr char kDigits[] = "0123456789abcdef";
    text += kDigits[bytes[offset + i] >> 4];
    text += kDigits[bytes[offset + i] & 0xF];
  }
  return text;
}

// LVM keeps its UUID as 32 characters; its tools show them in groups.
std::string LvmUuidText(const std::string& raw) {
  // The groups add up to the 32 characters; with six hyphens the text is 38 long.
  static constexpr size_t kGroups[] = {6, 4, 4, 4, 4, 4, 6};
  std::string text;
  size_t at = 0;
  for (size_t group : kGroups) {
    if (!text.empty())
      text += '-';
    text += raw.substr(at, group);
    at += group;
  }
  return text;
}

}  // namespace

std::string VolumeTypeOf(const ScannedStructure& s) {
  switch (s.kind) {
    case StructureKind::kFatBootSector:
      return "vfat";
    case StructureKind::kNtfsBootSector:
      return "ntfs";
    case StructureKind::kExfatBootRegion:
      return "exfat";
    case StructureKind::kExtSuperblock:
      // The variant is the ext generation: 4 gives "ext4".
      return "ext" + std::to_string(s.variant);
    case StructureKind::kSwapHeader:
      return "swap";
    case StructureKind::kXfsSuperblock:
      return "xfs";
    case StructureKind::kBtrfsSuperblock:
      return "btrfs";
    case StructureKind::kLuksHeader:
      return "crypto_LUKS";
    case StructureKind::kLvmLabel:
      return "LVM2_member";
    default:
      return {};
  }
}

VolumeNames NameVolume(const ScannedStructure& s, std::span<const uint8_t> b) {
  VolumeNames names;
  names.type = VolumeTypeOf(s);
  // The type needs only the record, so it is set even for a short span. The serial numbers below
  // are read without a bounds check of their own and rely on these 512 bytes.
  if (b.size() < 512)
    return names;
  switch (s.kind) {
    case StructureKind::kFatBootSector: {
      // FAT32's longer parameter block moves the later fields 28 bytes on: the serial from 39 to
      // 67, the label from 43 to 71.
      const bool fat32 = s.variant == 32;
      names.version = "FAT" + std::to_string(s.variant);
      names.label = TextField(b, fat32 ? 71 : 43, 11);
      // Format tools write this text when the user gave no label, so it counts as none.
      if (names.label == "NO NAME")
        names.label.clear();
      names.uuid = VolumeSerialText(ReadLe32(b.data() + (fat32 ? 67 : 39)));
      break;
    }
    case StructureKind::kNtfsBootSector:
      names.uuid = Hex(ReadLe64(b.data() + 72), 16);
      break;
    case StructureKind::kExfatBootRegion:
      names.uuid = VolumeSerialText(ReadLe32(b.data() + 100));
      break;
    case StructureKind::kExtSuperblock:
      names.version = "1.0";
      names.label = TextField(b, 120, 16);
      names.uuid = UuidText(b, 104);
      break;
    case StructureKind::kSwapHeader:
      names.version = "1";
      // The swap header lies 1024 bytes into the volume. A span of only 512 bytes passes the test
      // above but leaves both label and UUID empty.
      names.label = TextField(b, 1024 + 28, 16);
      names.uuid = UuidText(b, 1024 + 12);
      break;
    case StructureKind::kXfsSuperblock:
      names.label = TextField(b, 108, 12);
      names.uuid = UuidText(b, 32);
      break;
    case StructureKind::kBtrfsSuperblock:
      // The label ends at byte 555, past the first 512, while the UUID ends at 48.
      names.label = TextField(b, 0x12B, 256);
      names.uuid = UuidText(b, 0x20);
      break;
    case StructureKind::kLuksHeader:
      names.version = std::to_string(s.variant);
      names.uuid = TextField(b, 168, 40);
      // Only version 2 of the LUKS header has a label field.
      if (s.variant == 2)
        names.label = TextField(b, 24, 48);
      break;
    case StructureKind::kLvmLabel: {
      // The offset comes from the disk, so it is capped at 472: the 32 characters then end at byte
      // 504 at the latest, inside the 512 tested above.
      const uint32_t header_at = std::min<uint32_t>(ReadLe32(b.data() + 20), 512 - 40);
      names.version = "LVM2 001";
      names.uuid = LvmUuidText(TextField(b, header_at, 32));
      break;
    }
    default:
      break;
  }
  return names;
}

}  // namespace bootlens
