#include "layout/blkid_drive_layout.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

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
//   being one extended boot record (EBR) with the logical partition first and the link second.
// - Where each EBR lies is not reported. The first EBR of an extended partition always lies at
//   its start; every later EBR is taken to lie as far before its logical partition as the
//   first does before the first logical partition (the alignment gap that fdisk, sfdisk and
//   Windows keep), but never before the end of the previous logical partition.
// - HiddenSectors of a logical partition: its start relative to its EBR.
// - Link entries, the second slot of a group that another logical partition follows: type
//   05h, what partitioning tools write into links; they span from the next EBR to the end of
//   the next logical partition, with HiddenSectors relative to the extended partition's start.
//   They are neither recognised nor numbered.

constexpr uint8_t kLinkType = kExtendedChsType;
constexpr size_t kPrimarySlots = 4;
constexpr size_t kSlotsPerBootRecord = 4;

int64_t Bytes(uint64_t sectors) {
  return static_cast<int64_t>(sectors) * 512;
}

uint64_t End(const BlkidPartition& p) {
  return p.start + p.size;
}

bool Contains(const BlkidPartition& extended, const BlkidPartition& p) {
  return p.start >= extended.start && p.start < End(extended);
}

TPartitionInformation PartitionEntry(const BlkidPartition& p, uint64_t table_sector) {
  TPartitionInformation entry;
  entry.StartingOffset = Bytes(p.start);
  entry.PartitionLength = Bytes(p.size);
  entry.HiddenSectors = static_cast<uint32_t>(p.start - table_sector);
  entry.PartitionType = p.type;
  entry.BootIndicator = (p.flags & 0x80) != 0 ? 1 : 0;
  return entry;
}

TPartitionInformation LinkEntry(const BlkidPartition& extended, uint64_t next_ebr,
                                const BlkidPartition& next_logical) {
  TPartitionInformation entry;
  entry.StartingOffset = Bytes(next_ebr);
  entry.PartitionLength = Bytes(End(next_logical) - next_ebr);
  entry.HiddenSectors = static_cast<uint32_t>(next_ebr - extended.start);
  entry.PartitionType = kLinkType;
  return entry;
}

// A logical partition with the extended partition that holds it and its assumed EBR.
struct LogicalPlacement {
  BlkidPartition partition;
  const BlkidPartition* extended = nullptr;
  uint64_t ebr = 0;
};

const BlkidPartition* HoldingExtended(const std::vector<const BlkidPartition*>& extendeds,
                                      const BlkidPartition& logical) {
  for (const BlkidPartition* extended : extendeds) {
    if (Contains(*extended, logical))
      return extended;
  }
  // libblkid does not check the first two entries of an EBR against the extended partition.
  return extendeds.empty() ? nullptr : extendeds.front();
}

std::vector<LogicalPlacement> PlaceLogicals(const BlkidPartitionTable& table) {
  std::vector<const BlkidPartition*> extendeds;
  for (const auto& p : table.partitions) {
    if (!p.logical && p.extended)
      extendeds.push_back(&p);
  }
  std::vector<LogicalPlacement> logicals;
  for (const auto& p : table.partitions) {
    if (!p.logical)
      continue;
    LogicalPlacement placement{p, HoldingExtended(extendeds, p), p.start};
    const BlkidPartition* extended = placement.extended;
    const auto previous = std::find_if(logicals.rbegin(), logicals.rend(),
                                       [&](const auto& l) { return l.extended == extended; });
    if (extended == nullptr) {
      placement.ebr = p.start;
    } else if (previous == logicals.rend()) {
      placement.ebr = std::min(extended->start, p.start);
    } else {
      const auto first = std::find_if(logicals.begin(), logicals.end(),
                                      [&](const auto& l) { return l.extended == extended; });
      const uint64_t gap = first->partition.start - first->ebr;
      const uint64_t earliest = std::min(End(previous->partition), p.start);
      placement.ebr = p.start >= earliest + gap ? p.start - gap : earliest;
    }
    logicals.push_back(placement);
  }
  return logicals;
}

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

BlkidLayoutResult DriveLayoutFromBlkid(const BlkidPartitionTable& table) {
  BlkidLayoutResult result;
  if (table.type.empty())
    return result;
  if (table.type != "dos") {
    result.error_number = EOPNOTSUPP;
    return result;
  }
  const std::vector<LogicalPlacement> logicals = PlaceLogicals(table);
  if (kPrimarySlots + kSlotsPerBootRecord * logicals.size() > kDriveLayoutEntries) {
    result.error_number = ENOBUFS;
    return result;
  }

  TDriveLayoutInformation& layout = result.layout;
  PartitionNumbering numbering;
  std::array<const BlkidPartition*, kPrimarySlots> primaries{};
  for (const auto& p : table.partitions) {
    if (!p.logical && p.partno >= 1 && p.partno <= static_cast<int>(kPrimarySlots)) {
      primaries[static_cast<size_t>(p.partno - 1)] = &p;
    }
  }
  for (size_t slot = 0; slot < kPrimarySlots; ++slot) {
    if (primaries[slot] == nullptr)
      continue;
    layout.PartitionEntry[slot] = PartitionEntry(*primaries[slot], 0);
    numbering.Apply(layout.PartitionEntry[slot], primaries[slot]->extended);
  }
  for (size_t i = 0; i < logicals.size(); ++i) {
    const LogicalPlacement& logical = logicals[i];
    const size_t slot = kPrimarySlots + kSlotsPerBootRecord * i;
    layout.PartitionEntry[slot] = PartitionEntry(logical.partition, logical.ebr);
    numbering.Apply(layout.PartitionEntry[slot], false);
    const bool next_in_same_chain =
        i + 1 < logicals.size() && logicals[i + 1].extended == logical.extended;
    if (next_in_same_chain && logical.extended != nullptr) {
      layout.PartitionEntry[slot + 1] =
          LinkEntry(*logical.extended, logicals[i + 1].ebr, logicals[i + 1].partition);
    }
  }
  layout.PartitionCount =
      static_cast<uint32_t>(kPrimarySlots + kSlotsPerBootRecord * logicals.size());
  layout.Signature = static_cast<uint32_t>(std::strtoul(table.id.c_str(), nullptr, 16));
  return result;
}

}  // namespace bootlens
