#include "layout/raw_drive_layout.h"

#include "diskio/little_endian.h"
#include "diskio/sector_read.h"
#include "partitions/partition_entry.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

constexpr int64_t kLayoutSectorBytes = 512;
constexpr uint16_t kReadSectorBytes = 512;
// The entry count is an 8-bit counter in the record's producer: it may not pass 255.
constexpr uint32_t kMaxCountedEntries = 255;
constexpr uint32_t kEntriesPerBootRecord = 4;

bool IsFollowedExtended(uint8_t type) {
  return type == kExtendedChsType || type == kExtendedLbaType;
}

bool IsCountedPartition(uint8_t type) {
  return type != 0 && !IsFollowedExtended(type);
}

int64_t Bytes(uint64_t sectors) {
  return static_cast<int64_t>(sectors) * kLayoutSectorBytes;
}

class RawLayoutBuilder {
 public:
  RawLayoutBuilder(int32_t drive_number, const SectorBuffer& mbr)
      : drive_number_(drive_number), mbr_(mbr) {}

  TDriveLayoutInformation Build() {
    const PartitionEntries primaries = GetPartitionEntries(mbr_);
    for (size_t i = 0; i < 4; ++i)
      AddPrimary(primaries[i], layout_.PartitionEntry[i]);
    for (const TPartitionEntry& entry : primaries) {
      if (IsFollowedExtended(entry.PartitionType()))
        WalkChain(entry.dLbaStart());
    }
    layout_.Signature = ReadLe32(mbr_.data() + 440);
    layout_.PartitionCount = count_;
    return layout_;
  }

 private:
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
  // next boot record relative to the start of the extended partition (`base`).
  void WalkChain(uint32_t base) {
    uint64_t current = base;
    while (true) {
      SectorBuffer ebr{};
      TSectorReadResult read;
      ReadSectorLBA(ebr, drive_number_, kReadSectorBytes, static_cast<int64_t>(current), read);
      if (read.ErrorCode != 0)
        return;

      const PartitionEntries table = GetPartitionEntries(ebr);
      TPartitionInformation& logical = layout_.PartitionEntry[next_slot_];
      logical.PartitionType = table[0].PartitionType();
      logical.HiddenSectors = table[0].dLbaStart();
      logical.StartingOffset = Bytes(table[0].dLbaStart() + current);
      logical.PartitionLength = Bytes(table[0].dLbaSize());
      logical.RecognizedPartition = 1;
      logical.PartitionNumber = ++partition_number_;

      const TPartitionEntry& link = table[1];
      if (link.dLbaSize() != 0) {
        TPartitionInformation& out = layout_.PartitionEntry[next_slot_ + 1];
        out.PartitionType = link.PartitionType();
        out.HiddenSectors = link.dLbaStart();
        out.StartingOffset = Bytes(uint64_t{link.dLbaStart()} + base);
        out.PartitionLength = Bytes(link.dLbaSize());
      }
      current = uint64_t{link.dLbaStart()} + base;

      if (count_ + kEntriesPerBootRecord > kMaxCountedEntries) {
        throw DriveLayoutChainTooLong(
            "BuildDriveLayoutFromSectors: the extended partition chain at sector " + Dec(base) +
            " is too long: a drive layout holds at most " + Dec(kMaxCountedEntries) +
            " entries (62 extended boot records).");
      }
      next_slot_ += kEntriesPerBootRecord;
      count_ += kEntriesPerBootRecord;
      if (link.dLbaSize() == 0)
        return;
    }
  }

  const int32_t drive_number_;
  const SectorBuffer& mbr_;
  TDriveLayoutInformation layout_{};
  uint32_t partition_number_ = 0;
  uint32_t count_ = 4;
  size_t next_slot_ = 4;
};

}  // namespace

TDriveLayoutInformation BuildDriveLayoutFromSectors(int32_t drive_number, const SectorBuffer& mbr) {
  return RawLayoutBuilder(drive_number, mbr).Build();
}

}  // namespace bootlens
