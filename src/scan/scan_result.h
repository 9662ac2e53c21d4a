// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diskio/unreadable_sectors.h"

namespace bootlens {

// Whether the live partition table lists a find: an entry starting where it starts and
// holding it (exact), an entry meeting it otherwise (partly), or none.
enum class TableCover { kNone, kPartly, kExact };

// One volume the search found. Sectors are the disk's logical sectors.
struct ScanFind {
  uint64_t start = 0;
  uint64_t sectors = 0;
  bool size_known = true;  // false: the volume keeps no size (LUKS); sectors reach to the next find
  std::string type;        // libblkid's name: "vfat", "ntfs", "exfat", "ext4", "swap", ...
  std::string version;     // "FAT32", ...
  std::string label;
  std::string uuid;  // a UUID, or the volume serial of FAT, NTFS and exFAT
  std::vector<std::string> evidence;
  TableCover in_table = TableCover::kNone;
  std::string table_entry;     // "sda1 (primary 1, 2048-206847)", the live entry that meets it
  bool logical = false;        // an extended boot record names it
  uint64_t table_sector = 0;   // the EBR (or other table sector) whose entry names it
  uint64_t table_sectors = 0;  // the size the table that names it gives; 0: none does
  std::string proposed_type;   // the MBR type byte ("c") or GPT type GUID for the script
  std::string proposed_name;   // a GPT entry's name for it
  std::string proposed_uuid;   // a GPT entry's unique GUID for it
  uint64_t proposed_attributes = 0;  // a GPT entry's attribute bits
  bool bootable = false;             // the boot flag of the MBR or EBR entry that names it

  uint64_t End() const { return sectors == 0 ? start : start + sectors - 1; }
};

// A structure the search met and did not report as a volume, and why.
struct ScanDrop {
  uint64_t at = 0;     // the sector holding the structure
  uint64_t start = 0;  // where it would put a volume
  std::string what;    // "ext4 superblock (group 3)", ...
  std::string reason;  // "a backup of the ext4 at 2048", ...
};

// A partition-table structure found: MBR-like sectors, extended boot records, GPT headers.
struct ScanTable {
  uint64_t at = 0;
  std::string what;    // "extended boot record", "GPT header (backup)", ...
  std::string detail;  // "names 10240-30719 (83h)", ...
};

// Everything one search of a disk found and how it went; lines and JSON are made from it.
struct ScanResult {
  std::string location;
  uint32_t sector_size = 512;
  uint64_t disk_sectors = 0;
  uint64_t first_sector = 0;
  uint64_t last_sector = 0;
  bool deep = false;
  uint64_t scanned_sectors = 0;
  uint64_t read_sectors = 0;
  double seconds = 0;
  std::vector<UnreadableRange> unreadable;
  uint64_t unreadable_sectors = 0;
  bool cancelled = false;
  int open_error = 0;
  int gone_error = 0;
  uint64_t gone_at = 0;
  bool ended_early = false;
  uint64_t structures_seen = 0;
  uint64_t structures_not_kept = 0;

  std::vector<ScanFind> found;
  std::vector<ScanDrop> dropped;
  uint64_t dropped_not_listed = 0;
  std::vector<ScanTable> tables;
  uint64_t tables_not_listed = 0;
  std::vector<std::string> notes;  // "file systems declare 4096-byte sectors", ...

  std::string proposed_label;  // "dos" or "gpt"; empty when nothing was found
  std::string proposed_sfdisk;
  // What the proposal changed from the finds to apply on this disk, and what it left out.
  std::vector<std::string> proposal_notes;
};

}  // namespace bootlens
