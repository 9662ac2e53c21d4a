// SPDX-License-Identifier: Apache-2.0
#include "boot/efi_load_option.h"

#include <cstring>

#include "boot/efivar_library.h"
#include "diskio/little_endian.h"
#include "partitions/gpt_entry.h"
#include "partitions/guid.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

constexpr uint8_t kMediaType = 0x04;
constexpr uint8_t kHardDriveSubtype = 0x01;
constexpr uint8_t kFilePathSubtype = 0x04;
constexpr uint8_t kEndType = 0x7F;
constexpr size_t kHardDriveLength = 42;
constexpr uint32_t kLoadOptionActive = 0x1;
// A device path's text is a line: a longer one is no path a firmware entry holds.
constexpr ssize_t kMaxDevicePathText = 4096;

EfiHardDrive HardDriveNode(const uint8_t* node) {
  EfiHardDrive drive;
  drive.partition_number = ReadLe32(node + 4);
  drive.start = ReadLe64(node + 8);
  drive.size = ReadLe64(node + 16);
  drive.signature_type = node[41];
  if (drive.signature_type == 2)
    drive.signature = GuidText(ReadGuid(node + 24));
  else if (drive.signature_type == 1)
    drive.signature = Hex(ReadLe32(node + 24), 8);
  return drive;
}

// libefivar formats what efibootmgr prints. It is given only the nodes walked above, each
// length inside the bytes, up to the first end node. Loaded here, on the first path formatted.
std::string DevicePathText(std::span<const uint8_t> path, std::string& error) {
  const EfivarLibrary* efivar = Efivar();
  if (efivar == nullptr) {
    error = "libefivar could not be loaded: " + EfivarLoadFailure();
    return {};
  }
  const auto* nodes = reinterpret_cast<const_efidp>(path.data());
  const auto limit = static_cast<ssize_t>(path.size());
  const ssize_t needed = efivar->format_device_path(nullptr, 0, nodes, limit);
  if (needed <= 0 || needed > kMaxDevicePathText)
    return {};
  std::string text(static_cast<size_t>(needed), '\0');
  if (efivar->format_device_path(text.data(), text.size(), nodes, limit) < 0)
    return {};
  text.resize(std::strlen(text.c_str()));  // the count included the closing NUL
  return text;
}

}  // namespace

std::optional<EfiLoadOption> ParseEfiLoadOption(std::span<const uint8_t> data) {
  if (data.size() < 6)
    return std::nullopt;
  EfiLoadOption option;
  option.active = (ReadLe32(data.data()) & kLoadOptionActive) != 0;
  const uint16_t path_length = ReadLe16(data.data() + 4);
  // The description: UTF-16 up to its NUL, which must lie within the data.
  size_t offset = 6;
  while (offset + 1 < data.size() && ReadLe16(data.data() + offset) != 0)
    offset += 2;
  if (offset + 1 >= data.size())
    return std::nullopt;
  option.description = Utf16LeToUtf8(data.subspan(6, offset - 6));
  offset += 2;
  if (path_length > data.size() - offset)
    return std::nullopt;
  const std::span<const uint8_t> path = data.subspan(offset, path_length);
  size_t walked = 0;  // the nodes up to and with the first end node
  for (size_t at = 0; at + 4 <= path.size();) {
    const uint8_t* node = path.data() + at;
    const uint16_t length = ReadLe16(node + 2);
    if (length < 4 || length > path.size() - at)
      return std::nullopt;
    walked = at + length;
    if (node[0] == kEndType)
      break;
    if (node[0] == kMediaType && node[1] == kHardDriveSubtype && length >= kHardDriveLength) {
      option.hard_drive = HardDriveNode(node);
    } else if (node[0] == kMediaType && node[1] == kFilePathSubtype) {
      option.file_path += Utf16LeToUtf8(path.subspan(at + 4, length - 4u));
    } else {
      option.other_nodes +=
          (option.other_nodes.empty() ? "" : "/") + Hex(node[0], 2) + "h." + Hex(node[1], 2) + "h";
    }
    at += length;
  }
  option.device_path = DevicePathText(path.first(walked), option.device_path_error);
  return option;
}

}  // namespace bootlens
