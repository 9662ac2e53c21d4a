// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace bootlens {

// The hard-drive node of a load option's device path: the partition firmware loads from.
struct EfiHardDrive {
  uint32_t partition_number = 0;
  uint64_t start = 0;  // in the disk's logical sectors
  uint64_t size = 0;
  uint8_t signature_type = 0;  // 1: MBR disk signature, 2: GPT partition GUID
  std::string signature;       // the GUID as text, or the MBR signature as 8 hex digits
};

// One firmware boot entry (Boot####) as efibootmgr writes it: attributes, description and
// the device path's hard-drive and file nodes; nodes of other kinds are passed over.
struct EfiLoadOption {
  bool active = false;
  std::string description;
  std::optional<EfiHardDrive> hard_drive;
  std::string file_path;    // "\EFI\debian\shimx64.efi"; empty when the path has none
  std::string other_nodes;  // "04h.06h/...": the other nodes' type and subtype, when present
  // The whole device path as efibootmgr shows it ("HD(1,GPT,...)/File(...)", "FvFile(...)"),
  // formatted by libefivar; empty when it cannot format it.
  std::string device_path;
  // Why libefivar could not format it when it could not be loaded ("libefivar.so.1: cannot
  // open shared object file: ..."); the fields above are our own decoding all the same.
  std::string device_path_error;
};

// Decodes an EFI_LOAD_OPTION (the variable's data, without efivarfs's 4 attribute bytes).
// Every length is checked against the bytes; nullopt when the option is cut short.
std::optional<EfiLoadOption> ParseEfiLoadOption(std::span<const uint8_t> data);

}  // namespace bootlens
