// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "boot/efi_load_option.h"
#include "boot/esp_loaders.h"
#include "diskmap/disk_map.h"

namespace bootlens {

// Where the kernel shows UEFI variables on a machine the firmware booted with UEFI.
inline constexpr const char* kEfivarsDirectory = "/sys/firmware/efi/efivars";

// One Boot#### variable, and where on the disks it points.
struct FirmwareEntry {
  uint16_t number = 0;
  std::string name;                      // "Boot0003"
  std::optional<size_t> order_position;  // its place in BootOrder
  std::optional<EfiLoadOption> option;   // unset when the variable is missing or cut short
  std::string error;
  std::string disk;                   // the disk holding its partition; empty when none does
  std::optional<uint32_t> partition;  // that partition's number
  std::optional<bool> file_present;   // unset when the partition is no FAT ESP read here
};

struct FirmwareEntries {
  std::vector<uint16_t> boot_order;
  std::vector<FirmwareEntry> entries;  // BootOrder's first, then the others by number
  std::string error;                   // why BootOrder could not be read
};

// Reads BootOrder and every Boot#### from an efivarfs directory (each file starts with the
// variable's 4 attribute bytes). Reads only; a file that cannot be read is named in its entry.
FirmwareEntries ReadFirmwareEntries(const std::filesystem::path& efivars);

// A disk the entries are checked against: its map and its EFI system partitions' loaders.
struct DiskForEntries {
  const DiskMap* map = nullptr;
  const std::vector<EspReport>* esps = nullptr;
};

// Which disk and partition each entry names (GPT partition GUID, or MBR disk signature and
// partition number) and, on a FAT EFI system partition, whether its file is there.
void LocateFirmwareEntries(FirmwareEntries& entries, const std::vector<DiskForEntries>& disks);

}  // namespace bootlens
