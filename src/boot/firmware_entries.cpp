// SPDX-License-Identifier: Apache-2.0
#include "boot/firmware_entries.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "diskio/little_endian.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Collects the firmware's boot entries from efivarfs files, then matches them to partitions.
// ReadFirmwareEntries decodes BootOrder first, since that list sets the order of the entries and
// later tells which other Boot#### files are still to be added. ReadEntry gives each entry either
// a parsed option or an error. LocateFirmwareEntries runs afterwards on that result and works from
// the maps and loader lists passed to it, without reading a disk.
constexpr const char* kGlobalVariableGuid = "8be4df61-93ca-11d2-aa0d-00e098032b8c";
// No variable is larger than this; a file that claims more is not read whole.
constexpr std::streamsize kMaxVariableBytes = 64 * 1024;

// Unset means the file could not be opened. One that opens but is shorter than the attributes
// gives an empty vector, which callers handle as data.
std::optional<std::vector<uint8_t>> ReadVariable(const std::filesystem::path& efivars,
                                                 const std::string& name) {
  std::ifstream file(efivars / (name + "-" + kGlobalVariableGuid), std::ios::binary);
  if (!file)
    return std::nullopt;
  std::vector<char> bytes(static_cast<size_t>(kMaxVariableBytes));
  file.read(bytes.data(), kMaxVariableBytes);
  // Asking for more than the file holds puts the stream in a failed state, which is expected here;
  // gcount still tells how much arrived.
  const auto count = static_cast<size_t>(file.gcount());
  // efivarfs puts the variable's attributes before its data.
  if (count < 4)
    return std::vector<uint8_t>{};
  return std::vector<uint8_t>(bytes.begin() + 4,
                              bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

std::string EntryName(uint16_t number) {
  return "Boot" + Hex(number, 4);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

void ReadEntry(const std::filesystem::path& efivars, FirmwareEntry& entry) {
  const auto data = ReadVariable(efivars, entry.name);
  if (!data) {
    entry.error = entry.name + " is not among the firmware's variables";
    return;
  }
  entry.option = ParseEfiLoadOption(*data);
  if (!entry.option)
    entry.error = entry.name + " is cut short or malformed";
}

// The pointer leads into `map.partitions`, so it holds only while that vector is unchanged. Only
// the map's GUID is lowered, so the drive's signature must already be lower-case. An MBR signature
// names just the disk, which is why the partition number is compared too.
const MapPartition* FindPartition(const DiskMap& map, const EfiHardDrive& drive) {
  for (const MapPartition& partition : map.partitions) {
    if (drive.signature_type == 2 && Lower(partition.guid) == drive.signature)
      return &partition;
    if (drive.signature_type == 1 && Hex(map.disk_signature, 8) == drive.signature &&
        partition.number == drive.partition_number)
      return &partition;
  }
  return nullptr;
}

}  // namespace

FirmwareEntries ReadFirmwareEntries(const std::filesystem::path& efivars) {
  FirmwareEntries result;
  const auto order = ReadVariable(efivars, "BootOrder");
  if (!order)
    result.error = "BootOrder is not among the firmware's variables";
  else
    for (size_t i = 0; i + 1 < order->size(); i += 2)
      result.boot_order.push_back(ReadLe16(order->data() + i));
  for (size_t i = 0; i < result.boot_order.size(); ++i) {
    FirmwareEntry entry;
    entry.number = result.boot_order[i];
    entry.name = EntryName(entry.number);
    entry.order_position = i;
    ReadEntry(efivars, entry);
    result.entries.push_back(std::move(entry));
  }
  // Entries outside BootOrder too: firmware still offers them in its boot menu.
  std::vector<uint16_t> others;
  std::error_code error;
  for (const auto& file : std::filesystem::directory_iterator(efivars, error)) {
    const std::string name = file.path().filename().string();
    const std::string suffix = std::string("-") + kGlobalVariableGuid;
    // The length test drops BootOrder, which is one character too long. BootNext has the right
    // length but fails the digit test below, as N is no hex digit.
    if (name.size() != 8 + suffix.size() || !name.starts_with("Boot") || !name.ends_with(suffix))
      continue;
    const std::string digits = name.substr(4, 4);
    if (!std::all_of(digits.begin(), digits.end(),
                     [](unsigned char c) { return std::isxdigit(c); }))
      continue;
    const auto number = static_cast<uint16_t>(std::stoul(digits, nullptr, 16));
    if (std::find(result.boot_order.begin(), result.boot_order.end(), number) ==
        result.boot_order.end())
      others.push_back(number);
  }
  std::sort(others.begin(), others.end());
  for (uint16_t number : others) {
    FirmwareEntry entry;
    entry.number = number;
    entry.name = EntryName(number);
    ReadEntry(efivars, entry);
    result.entries.push_back(std::move(entry));
  }
  return result;
}

void LocateFirmwareEntries(FirmwareEntries& entries, const std::vector<DiskForEntries>& disks) {
  for (FirmwareEntry& entry : entries.entries) {
    if (!entry.option || !entry.option->hard_drive)
      continue;
    for (const DiskForEntries& disk : disks) {
      const MapPartition* partition = FindPartition(*disk.map, *entry.option->hard_drive);
      if (partition == nullptr)
        continue;
      entry.disk = disk.map->location;
      entry.partition = partition->number;
      for (const EspReport& esp : *disk.esps) {
        if (esp.partition != partition->number || esp.fat_bits == 0)
          continue;
        // FAT ignores case in names, so both paths are lowered before they are compared.
        entry.file_present =
            std::any_of(esp.loaders.begin(), esp.loaders.end(), [&](const EspLoader& loader) {
              return Lower(loader.path) == Lower(entry.option->file_path);
            });
      }
      // The first disk that matches wins, so a cloned disk with the same identifiers later in the
      // list is not considered.
      break;
    }
  }
}

}  // namespace bootlens
