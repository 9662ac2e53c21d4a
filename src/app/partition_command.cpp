// SPDX-License-Identifier: Apache-2.0
#include "app/main_form.h"
#include "bootsector/sector_dump.h"
#include "diskio/system_error.h"
#include "partitions/partition_analysis.h"
#include "partitions/partition_entry.h"
#include "text/number_format.h"

namespace bootlens {

void MainForm::AnalyzePartitionsClick(Sender sender) {
  RunGuarded([this, sender] { AnalyzePartitionsClickUnguarded(sender); });
}

void MainForm::AnalyzePartitionsClickUnguarded(Sender sender) {
  const int32_t drive = view_.DriveNumber();
  if (drive < 0)
    return;
  if (disk_type_ == kDiskTypeNone || disk_type_ == kDiskTypeFat1216)
    return;

  switch (sender) {
    case Sender::kButtonPart1:
      selected_partition_ = 1;
      break;
    case Sender::kButtonPart2:
      selected_partition_ = 2;
      break;
    case Sender::kButtonPart3:
      selected_partition_ = 3;
      break;
    case Sender::kButtonPart4:
      selected_partition_ = 4;
      break;
    default:
      break;
  }
  {
    UpdateBracket bracket(view_);
    HighlightPartitionPanes(selected_partition_);
    HighlightPartitionButton(selected_partition_);
  }
  if (selected_partition_ < 1 || selected_partition_ > 4)
    return;

  const PartitionEntries entries = GetPartitionEntries(sectors_[0]);
  std::array<TSectorReadResult, 4>& status = boot_record_status_;
  status = {};
  for (size_t i = 0; i < 4; ++i) {
    SectorBuffer& buffer = sectors_[i + 1];
    if (entries[i].dLbaStart() != 0) {
      ReadSectorLBA(buffer, drive, SectorSize(), entries[i].dLbaStart(), status[i]);
      ZeroUndelivered(buffer, status[i]);
    } else if (entries[i].dLbaSize() != 0) {
      // A partition from sector 0 on (mkfs.fat's entry in the boot sector of a whole-disk
      // FAT): its boot record is sector 0 itself, already read.
      buffer = sectors_[0];
      status[i].BytesRead = static_cast<uint32_t>(buffer.size());
    } else {
      // Nothing to read: the buffer must not keep another partition's or drive's sector.
      buffer.fill(0);
    }
  }

  if (view_.Pane(PaneId::kPart1).Count() > 0) {
    UpdateBracket bracket(view_);
    ShowSectorHex(view_.Pane(PaneId::kMBRhex), sectors_[0]);
    ShowSectorAscii(view_.Pane(PaneId::kMBRascii), sectors_[0]);
    const uint8_t n = selected_partition_;
    const TPartitionEntry& entry = entries[n - 1];
    const TSectorReadResult& read = status[n - 1];
    // The caption names the partition asked for, also above empty dumps.
    view_.SetLabelText(LabelId::kBootRecordTitle, "Boot Record of Partition " + Dec(n));
    if (entry.PartitionType() == 0 || read.ErrorCode != 0) {
      view_.SetPaneBackground(PaneId::kPBRhex, colours::kWhite);
      view_.Pane(PaneId::kPBRhex).Clear();
      view_.Pane(PaneId::kPBRascii).Clear();
      if (read.ErrorCode != 0) {
        view_.ShowMessage("Error while reading Partition " + Dec(n) + " Boot Sector\n" +
                          SystemErrorText(read.ErrorCode) + "\n" +
                          "BytesRead: " + Dec(read.BytesRead));
      }
    } else {
      view_.SetPaneBackground(PaneId::kPBRhex, Colour::TooltipBackground());
      ShowSectorHex(view_.Pane(PaneId::kPBRhex), sectors_[n]);
      ShowSectorAscii(view_.Pane(PaneId::kPBRascii), sectors_[n]);
    }
    // Without a drive behind the number every read of the analysis fails.
    const DiskContext no_disk;
    const std::optional<UnreadBootRecord> unread = UnreadBootRecordOf(n);
    AnalyzePartition(
        view_.Pane(PaneId::kResult1), view_.Pane(PaneId::kResult2), entry, disk_ ? *disk_ : no_disk,
        n, sectors_[n], [this](const std::string& text) { view_.ShowMessage(text); },
        unread ? &*unread : nullptr);
  }

  UpdateBracket bracket(view_);
  HideOtherPartitions(entries[0].PartitionType() == kProtectiveMbrType);
}

std::optional<UnreadBootRecord> MainForm::UnreadBootRecordOf(int partition) const {
  if (partition < 1 || partition > 4)
    return std::nullopt;
  const TSectorReadResult& read = boot_record_status_[static_cast<size_t>(partition - 1)];
  if (read.ErrorCode == 0)
    return std::nullopt;
  const TPartitionEntry entry =
      GetPartitionEntries(sectors_[0])[static_cast<size_t>(partition - 1)];
  // The read's code names only the system error; the disk's ledger knows the sector's own
  // reason where it has one (a sector a rescue map calls unrescued).
  if (disk_) {
    if (const std::optional<int> known = disk_->unreadable->ErrorAt(entry.dLbaStart()))
      return UnreadBootRecord{entry.dLbaStart(), ErrnoText(*known)};
  }
  return UnreadBootRecord{entry.dLbaStart(), SystemErrorText(read.ErrorCode)};
}

void MainForm::HighlightPartitionButton(uint8_t selected) {
  for (int n = 1; n <= 4; ++n)
    view_.SetPartitionButtonColour(n, Colour::ButtonFace());
  if (selected >= 1 && selected <= 4)
    view_.SetPartitionButtonColour(selected, colours::kDarkBlue);
}

void MainForm::HideOtherPartitions(bool hide) {
  for (int n = 2; n <= 4; ++n)
    view_.Pane(PartitionPane(n)).SetVisible(!hide);
  for (int n = 2; n <= 4; ++n)
    view_.SetPartitionButtonVisible(n, !hide);
}

}  // namespace bootlens
