// SPDX-License-Identifier: Apache-2.0
#include "layout/raw_drive_layout.h"

#include "diskio/little_endian.h"
#include "partitions/extended_chain_walk.h"
#include "partitions/partition_entry.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// The entry count is an 8-bit counter in the record's producer: it may not pass 255.
constexpr uint32_t kMaxCountedEntries = 255;
constexpr uint32_t kEntriesPerBootRecord = 4;
// Integer division gives 251 / 4 = 62. Those records bring the count to 4 + 62 * 4 = 252; one more
// would make 256.
constexpr size_t kMaxBootRecords = (kMaxCountedEntries - 4) / kEntriesPerBootRecord;

bool IsFollowedExtended(uint8_t type) {
  return type == kExtendedChsType || type == kExtendedLbaType;
}

// Type 85h is not followed as a chain here, so it is numbered like an ordinary partition.
bool IsCountedPartition(uint8_t type) {
  return type != 0 && !IsFollowedExtended(type);
}

// Builds one layout per object: the counters and the record are members that a second Build would
// carry on from. It keeps references to the disk and the MBR, so both must outlive it. count_ and
// next_slot_ both start at 4 behind the primary slots and advance together.
class RawLayoutBuilder {
 public:
  RawLayoutBuilder(const DiskContext& disk, const SectorBuffer& mbr, std::vector<CutChain>* cuts)
      : disk_(disk), mbr_(mbr), cuts_(cuts) {}

  TDriveLayoutInformation Build() {
    const PartitionEntries primaries = GetPartitionEntries(mbr_);
    // All primaries are numbered before the first chain is walked. Types 07h, 05h and 83h get
    // numbers 1, 0 and 2, and the first logical partition gets 3.
    for (size_t i = 0; i < 4; ++i)
      AddPrimary(primaries[i], layout_.PartitionEntry[i]);
    for (const TPartitionEntry& entry : primaries) {
      if (IsFollowedExtended(entry.PartitionType()))
        AddChain(entry);
    }
    layout_.Signature = ReadLe32(mbr_.data() + 440);
    layout_.PartitionCount = count_;
    return layout_;
  }

 private:
  int64_t Bytes(uint64_t sectors) const {
    return static_cast<int64_t>(sectors * disk_.logical_sector_size);
  }

  void AddPrimary(const TPartitionEntry& entry, TPartitionInformation& out) {
    out.PartitionType = entry.PartitionType();
    out.StartingOffset = Bytes(entry.dLbaStart());
    out.PartitionLength = Bytes(entry.dLbaSize());
    out.HiddenSectors = entry.dLbaStart();
    out.BootIndicator = entry.bBootFlag() >= 0x80 ? 1 : 0;
    if (IsCountedPartition(entry.PartitionType())) {
      out.RecognizedPartition = 1;
      out.PartitionNumber = ++partition_number_;
    }
  }

  // Each boot record describes its logical partition relative to itself and the link to the
  // next boot record relative to the start of the extended partition.
  void AddChain(const TPartitionEntry& extended) {
    // The room is shared by all chains of the disk: it is 62 at first, and after a chain of 10
    // records count_ is 44 and 52 remain.
    const size_t room = kMaxBootRecords - (count_ - 4) / kEntriesPerBootRecord;
    // One record past the room tells whether the chain is too long.
    const ExtendedChain chain =
        WalkExtendedChain(disk_, extended.dLbaStart(), extended.dLbaSize(), room + 1);
    // Checked before anything of this chain is written, which also keeps next_slot_ inside the
    // entry array.
    if (chain.records.size() > room) {
      throw DriveLayoutChainTooLong(
          "BuildDriveLayoutFromSectors: the extended partition chain at sector " +
          Dec(extended.dLbaStart()) + " is too long: a drive layout holds at most " +
          Dec(kMaxCountedEntries) + " entries (62 extended boot records).");
    }
    // A read failure does not discard the chain: the records found before it are still laid out
    // below.
    if (chain.stop == ChainStop::kReadError && cuts_ != nullptr)
      cuts_->push_back({chain.base, chain.stop_position, chain.read_failure.error_number});
    for (const ExtendedBootRecord& record : chain.records) {
      TPartitionInformation& logical = layout_.PartitionEntry[next_slot_];
      logical.PartitionType = record.logical.PartitionType();
      logical.HiddenSectors = record.logical.dLbaStart();
      logical.StartingOffset = Bytes(record.LogicalStart());
      logical.PartitionLength = Bytes(record.logical.dLbaSize());
      logical.RecognizedPartition = 1;
      logical.PartitionNumber = ++partition_number_;

      const TPartitionEntry& link = record.link;
      // A link of zero length leaves its slot all zero. A link that is present gets no partition
      // number, since it describes the next boot record and not a usable partition.
      if (link.dLbaSize() != 0) {
        TPartitionInformation& out = layout_.PartitionEntry[next_slot_ + 1];
        out.PartitionType = link.PartitionType();
        out.HiddenSectors = link.dLbaStart();
        // Widened before adding, so that a sum past 32 bits does not wrap.
        out.StartingOffset = Bytes(uint64_t{link.dLbaStart()} + chain.base);
        out.PartitionLength = Bytes(link.dLbaSize());
      }
      // Moves on by a full group even though at most two slots were filled; the others stay zero.
      next_slot_ += kEntriesPerBootRecord;
      count_ += kEntriesPerBootRecord;
    }
  }

  const DiskContext& disk_;
  const SectorBuffer& mbr_;
  std::vector<CutChain>* cuts_;
  TDriveLayoutInformation layout_{};
  uint32_t partition_number_ = 0;
  uint32_t count_ = 4;
  size_t next_slot_ = 4;
};

}  // namespace

TDriveLayoutInformation BuildDriveLayoutFromSectors(const DiskContext& disk,
                                                    const SectorBuffer& mbr,
                                                    std::vector<CutChain>* cut_chains) {
  return RawLayoutBuilder(disk, mbr, cut_chains).Build();
}

}  // namespace bootlens
