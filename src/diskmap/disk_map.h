// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diskio/disk_context.h"
#include "diskmap/file_system_info.h"
#include "diskmap/finding.h"
#include "partitions/gpt_table.h"

namespace bootlens {

enum class TableKind {
  kBlank,       // sector 0 all zero, no GPT
  kMbr,         // an MBR without GPT
  kGpt,         // GPT behind a protective MBR (or behind none)
  kHybrid,      // GPT behind an MBR that also lists partitions
  kBootRecord,  // no table: a file system's boot record at sector 0
  kUnknown,     // sector 0 is none of these, or could not be read
};

// "blank", "mbr", "gpt", "hybrid", "boot-record", "unknown".
std::string TableKindText(TableKind kind);

enum class PartitionScheme { kPrimary, kExtended, kLogical, kGpt };

// "primary", "extended", "logical", "gpt".
std::string PartitionSchemeText(PartitionScheme scheme);

// One partition of the disk, from whichever table lists it. Sectors are logical sectors.
struct MapPartition {
  uint32_t number = 0;  // the kernel's: MBR slot 1-4, logicals from 5, GPT entry numbers
  std::string device;   // "sda5", "nvme0n1p2"; empty unless the drive is a block device
  PartitionScheme scheme = PartitionScheme::kPrimary;
  uint64_t start = 0;
  uint64_t size = 0;          // sectors
  uint64_t table_sector = 0;  // the MBR, EBR or GPT array sector whose entry it is
  uint8_t mbr_type = 0;       // MBR schemes
  std::string type;           // "0Ch" or the type GUID
  std::string type_name;
  std::vector<std::string> flags;  // "active", GPT attribute names
  std::string name;                // GPT
  std::string guid;                // GPT unique GUID
  std::optional<FileSystemInfo> filesystem;

  // Last sector; the start itself for an empty extent.
  uint64_t End() const { return size == 0 ? start : start + size - 1; }
};

// One of the four slots of sector 0 as stored, used or not.
struct MbrSlot {
  uint8_t boot_flag = 0;
  uint8_t type = 0;
  uint32_t start = 0;
  uint32_t size = 0;
};

enum class ChainEnd {
  kLastRecord,
  kLinkOutside,
  kLinkPastDisk,
  kLoop,
  kLimit,
  kReadError,
  kStartPastDisk,
  kNoSignature,        // a record without the 55h AAh signature: the kernel stops there too
  kStartsAtSectorZero  // not walked: its first record would be the MBR itself
};

// One extended partition's chain as walked: how many records, where it ended and why.
struct ChainSummary {
  uint32_t slot = 0;  // the primary slot of the extended partition
  uint64_t base = 0;
  uint64_t records = 0;
  ChainEnd end = ChainEnd::kLastRecord;
  uint64_t stop_position = 0;  // the record not read: repeated, outside, failed or over the limit
  int read_error = 0;
  bool disk_gone = false;  // the record at stop_position was not read: the disk went away
  std::vector<uint64_t> unsigned_records;  // records without the 55h AAh signature

  // The chain ends before its last record says so: what lies behind the stop is unknown.
  bool Cut() const;
};

// Sectors of an extended partition that no walked record accounts for, behind a chain that
// was cut: not known to be free, nor to hold anything.
struct UnexaminedSpace {
  uint64_t start = 0;
  uint64_t size = 0;  // sectors, never 0
  uint32_t slot = 0;  // the primary slot of the extended partition
  uint64_t End() const { return start + size - 1; }
};

// A file system found where no partition of the table lies: in unallocated space, or on a
// disk whose sector 0 holds no table.
struct LostVolume {
  uint64_t start = 0;
  std::optional<uint64_t> sectors;  // as the file system says, when it says
  FileSystemInfo filesystem;
  // A chain of extended boot records starting here, instead of a file system: how many records
  // it holds, `sectors` reaching to the end of the last logical partition they name.
  size_t extended_boot_records = 0;
};

// Unallocated space of at least this much is listed; less is what alignment leaves between
// partitions, not room for one.
constexpr uint64_t kMinGapBytes = 1024 * 1024;

// A run of sectors no partition takes: on the disk's usable sectors (between the GPT's first
// and last usable ones, or after sector 0 of an MBR disk), or inside an extended partition
// between its logical partitions and their boot records.
struct MapGap {
  uint64_t start = 0;
  uint64_t size = 0;  // sectors, never 0
  bool inside_extended = false;

  uint64_t End() const { return start + size - 1; }
};

// "ends at its last record", "stopped: a link back to sector 1234", ...
std::string ChainEndText(const ChainSummary& chain);

// Why the walk ended where it did, for a cut chain: "no signature 55h AAh", "could not be
// read", "the disk went away", "over the limit of 65536 records", ...
std::string ChainCutReason(const ChainSummary& chain);

// The map walks chains of up to this many records, as fdisk lists them whole.
constexpr uint64_t kMaxMapChainRecords = 65536;

// Everything the map knows of one disk, decoded once; lines and JSON are made from it.
struct DiskMap {
  std::string location;
  std::string container;  // the container format read through ("qcow2" ...); empty for raw
  bool block_device = false;
  std::string mapfile;               // the ddrescue mapfile the image is read with, if any
  uint64_t not_rescued_sectors = 0;  // the sectors that mapfile calls unrescued
  uint64_t size_bytes = 0;
  int size_error = 0;
  uint32_t logical_sector_size = 512;
  uint32_t physical_sector_size = 512;
  SectorSizeOrigin sector_size_origin = SectorSizeOrigin::kDefault;
  uint64_t sector_count = 0;

  int sector_zero_error = 0;  // errno of reading sector 0
  bool open_failed = false;   // the disk could not be opened at all: nothing was read
  TableKind table_kind = TableKind::kUnknown;
  bool mbr_signature = false;
  uint32_t disk_signature = 0;
  std::vector<MbrSlot> mbr_slots;
  std::vector<ChainSummary> chains;
  std::optional<GptTable> gpt;
  std::optional<FileSystemInfo> sector_zero_filesystem;  // a boot record at sector 0

  std::vector<MapPartition> partitions;
  std::vector<MapGap> gaps;                 // in order of sector, each of kMinGapBytes or more
  std::vector<UnexaminedSpace> unexamined;  // in order of sector
  std::vector<LostVolume> lost_volumes;     // in order of sector
  std::vector<Finding> findings;

  // What the disk could not be read at while the map was built, and whether it went away.
  std::vector<UnreadableRange> unreadable;
  uint64_t unreadable_sectors = 0;
  int gone_error = 0;
  uint64_t gone_at = 0;

  // Whether a read that failed with `error_number` failed because the disk had gone away:
  // what it was to read is not known, neither there nor missing.
  bool GoneBefore(int error_number) const { return gone_error != 0 && error_number == gone_error; }
  // "the disk went away at sector 1234".
  std::string GoneText() const;
};

}  // namespace bootlens
