// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "boot/boot_code.h"
#include "boot/drive_capacity.h"
#include "boot/esp_loaders.h"
#include "boot/firmware_entries.h"
#include "diskmap/finding.h"

namespace bootlens {

// Where a link leads, or why it leads nowhere.
enum class BootLinkKind {
  kSector,           // a sector the code names: GRUB's core image, ldlinux.sys, stage 2
  kPartition,        // the boot record of the partition an MBR loads
  kNoActive,         // an MBR that loads the active partition, and none is
  kSeveralActive,    // ... and more than one is
  kNoSuchPartition,  // a partition the code names that the disk does not have
  kTableGone,        // a next stage that finds its files through a partition table the disk lacks
};

// One step of where boot code leads: the sector or partition it loads and what is there.
struct BootLink {
  BootLinkKind kind = BootLinkKind::kSector;
  std::string text;    // "core image at sector 1: GRUB 2 diskboot (core image)"
  bool holds = false;  // what is there is what the code expects
  std::optional<uint64_t> sector;
  std::optional<uint32_t> partition;  // the partition it loads or holds it, by the map's number
  bool in_bios_boot_partition = false;
  // The file there (ldlinux.sys) was deleted from its file system: its bytes are still in
  // place, but its clusters are free for the next file written.
  bool deleted = false;
  int read_error = 0;  // errno of reading the sector it leads to
};

// A sector that firmware or other boot code runs: sector 0 or a partition's boot record.
struct BootLocation {
  std::string place;                  // "sector 0", "partition 2"
  std::optional<uint32_t> partition;  // the map's number
  uint64_t sector = 0;
  int read_error = 0;  // errno of reading it; then `code` is empty
  std::string read_error_text;
  BootCode code;
  std::vector<BootLink> chain;
};

// How one MBR entry of a hybrid MBR stands to the GPT.
struct HybridEntry {
  uint32_t slot = 0;  // 1 to 4
  uint8_t type = 0;
  uint64_t start = 0;
  uint64_t size = 0;
  std::optional<uint32_t> gpt_partition;  // the GPT partition it mirrors (same start)
  std::string text;                       // the entry explained in words
  bool agrees = true;                     // same start and size as that GPT partition
};

enum class BootVerdictLevel {
  kBoots,    // a chain of boot code that is whole
  kBroken,   // boot code whose chain is broken, or boot settings that keep it from running
  kNoBoot,   // neither BIOS code nor an EFI system partition: a data disk
  kUnknown,  // sector 0 could not be read, or holds code no fingerprint knows
};

// "boots", "broken", "no-boot", "unknown".
std::string BootVerdictLevelText(BootVerdictLevel level);

// The firmware path a disk boots on when the other one is broken.
enum class OnlyBootPath { kNeither, kBios, kUefi };

// "bios", "uefi"; empty for kNeither.
std::string OnlyBootPathText(OnlyBootPath path);

// The boot analysis of one disk: every location's code and chain, the hybrid MBR's entries,
// the verdict in plain words and the findings behind it.
struct BootAnalysis {
  std::string location;
  std::vector<BootLocation> locations;
  std::vector<HybridEntry> hybrid;
  std::vector<EspReport> esps;
  std::optional<FirmwareEntries> firmware;  // where the machine runs UEFI
  std::optional<DriveCapacity> capacity;    // drives only: images have no drive to ask
  BootVerdictLevel level = BootVerdictLevel::kUnknown;
  // Set when one path is whole and the other has boot code that stops: the verdict then says
  // "boots on UEFI only" or "boots on BIOS only", with the broken path's reason.
  OnlyBootPath only_path = OnlyBootPath::kNeither;
  std::string broken_path_reason;    // "BIOS: GRUB 2 boot.img in sector 0, core image at ..."
  std::vector<std::string> verdict;  // "BIOS: GRUB 2 in sector 0, core image at sector 1 present"
  std::vector<Finding> findings;
};

// The verdict's first words: the level's text, or "boots on UEFI only", "boots on BIOS only".
std::string BootVerdictHeadline(const BootAnalysis& analysis);

// The verdict in words: the headline, and where only one path is whole the broken path's
// line ("boots on UEFI only: BIOS: GRUB 2 boot.img in sector 0, core image at sector 1: holds
// no GRUB code").
std::string BootVerdictText(const BootAnalysis& analysis);

}  // namespace bootlens
