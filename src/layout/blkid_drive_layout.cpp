// SPDX-License-Identifier: Apache-2.0
#include "layout/blkid_drive_layout.h"

#include <array>
#include <cerrno>
#include <cstdlib>

namespace bootlens {
namespace {

// libblkid tells each partition's extent, type, boot flag and number, but not the table
// entries behind them. The record's remaining fields follow these rules:
//
// - Primary slots: partition numbers 1 to 4 name the MBR slot. libblkid skips empty entries;
//   their slots stay zero, as an empty entry's slot reads.
// - BootIndicator: bit 7 of the entry's boot flag (libblkid accepts only 00h and 80h).
// - RecognizedPartition and PartitionNumber: every partition that is neither extended (libblkid
//   counts 05h, 0Fh and 85h as extended) nor of type 00h is recognised and numbered 1, 2, ...
//   in record order, as the rebuild from raw sectors numbers them.
// - Logical partitions: one group of four slots each, in libblkid's (chain) order, each group
//   standing for one extended boot record, the logical partition first.
// - Where each extended boot record lies is not reported, so nothing that depends on it is
//   claimed: the link entries stay zero and so does a logical partition's HiddenSectors (its
//   start relative to its boot record). kBlkidUnreportedFields says so to the reader.

constexpr size_t kPrimarySlots = 4;
constexpr size_t kSlotsPerBootRecord = 4;
// libblkid counts in 512-byte units whatever the drive's sector size.
constexpr uint64_t kBlkidUnitBytes = 512;

class EntryMaker {
 public:
  explicit EntryMaker(uint32_t sector_size) : sector_size_(sector_size != 0 ? sector_size : 512) {}

  TPartitionInformation Make(const BlkidPartition& p, bool hidden_sectors_known) const {
    TPartitionInformation entry;
    entry.StartingOffset = static_cast<int64_t>(p.start * kBlkidUnitBytes);
    entry.PartitionLength = static_cast<int64_t>(p.size * kBlkidUnitBytes);
    // A primary partition's start relative to the MBR is its start in the drive's sectors.
    if (hidden_sectors_known)
      entry.HiddenSectors = static_cast<uint32_t>(p.start * kBlkidUnitBytes / sector_size_);
    entry.PartitionType = p.type;
    entry.BootIndicator = (p.flags & 0x80) != 0 ? 1 : 0;
    return entry;
  }

 private:
  uint64_t sector_size_;
};

// Numbers the recognised partitions 1, 2, ... in the order the record is filled.
class PartitionNumbering {
 public:
  void Apply(TPartitionInformation& entry, bool extended) {
    if (extended || entry.PartitionType == 0)
      return;
    entry.RecognizedPartition = 1;
    entry.PartitionNumber = ++number_;
  }

 private:
  uint32_t number_ = 0;
};

}  // namespace

const char kBlkidUnreportedFields[] =
    "Not reported by libblkid, shown as 0: the link entries and the logical partitions' "
    "HiddenSectors (where each extended boot record lies).";

BlkidLayoutResult DriveLayoutFromBlkid(const BlkidPartitionTable& table, uint32_t sector_size) {
  BlkidLayoutResult result;
  if (table.type.empty())
    return result;
  if (table.type != "dos") {
    result.error_number = EOPNOTSUPP;
    return result;
  }
  size_t logical_count = 0;
  for (const auto& p : table.partitions)
    logical_count += p.logical ? 1 : 0;
  if (kPrimarySlots + kSlotsPerBootRecord * logical_count > kDriveLayoutEntries) {
    result.error_number = ENOBUFS;
    return result;
  }

  TDriveLayoutInformation& layout = result.layout;
  const EntryMaker maker(sector_size);
  PartitionNumbering numbering;
  std::array<const BlkidPartition*, kPrimarySlots> primaries{};
  for (const auto& p : table.partitions) {
    if (!p.logical && p.partno >= 1 && p.partno <= static_cast<int>(kPrimarySlots))
      primaries[static_cast<size_t>(p.partno - 1)] = &p;
  }
  for (size_t slot = 0; slot < kPrimarySlots; ++slot) {
    if (primaries[slot] == nullptr)
      continue;
    layout.PartitionEntry[slot] = maker.Make(*primaries[slot], true);
    numbering.Apply(layout.PartitionEntry[slot], primaries[slot]->extended);
  }
  size_t slot = kPrimarySlots;
  for (const auto& p : table.partitions) {
    if (!p.logical)
      continue;
    layout.PartitionEntry[slot] = maker.Make(p, false);
    numbering.Apply(layout.PartitionEntry[slot], false);
    slot += kSlotsPerBootRecord;
  }
  layout.PartitionCount = static_cast<uint32_t>(slot);
  layout.Signature = static_cast<uint32_t>(std::strtoul(table.id.c_str(), nullptr, 16));
  return result;
}

}  // namespace bootlens
