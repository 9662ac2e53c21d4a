// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <cstring>
#include <exception>

#include "app/main_form.h"
#include "bootsector/generic_boot_sector.h"
#include "bootsector/sector_dump.h"
#include "diskio/sector_read.h"
#include "diskio/system_error.h"
#include "partitions/consistency_checks.h"
#include "partitions/show_partition_entry.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// A file-system name field cut at the first zero byte, with characters up to code 32 removed
// from both ends.
std::string TypeField(const ByteField<8>& field) {
  // The field has a fixed length and need not end in a zero, so all eight bytes are copied first
  // and cut afterwards. "FAT16" padded with three spaces comes out as "FAT16", and a field of
  // blanks or zeros as an empty string.
  std::string text(field.begin(), field.end());
  if (auto zero = text.find('\0'); zero != std::string::npos)
    text.resize(zero);
  size_t begin = 0;
  size_t end = text.size();
  // Without the cast, bytes above 127 would be negative where char is signed, would count as 32 or
  // less and would be trimmed too.
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 32)
    ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32)
    --end;
  return text.substr(begin, end - begin);
}

}  // namespace

// Bytes that a read did not deliver are zeroed, so that a buffer never shows what an earlier
// read (possibly of another drive) left in it.
void ZeroUndelivered(SectorBuffer& buffer, const TSectorReadResult& read) {
  // A read without an error counts as having filled the buffer. After a failed one, BytesRead is
  // capped at the buffer's size so that the subtraction below cannot wrap: in a 512-byte buffer
  // with 100 bytes read, bytes 100 to 511 are cleared.
  const size_t delivered =
      read.ErrorCode == 0 ? buffer.size() : std::min<size_t>(read.BytesRead, buffer.size());
  std::memset(buffer.data() + delivered, 0, buffer.size() - delivered);
}

// Works on sector 0 as it lies in sectors_[0], so that sector must have been read before. The name
// field of the FAT12/16 layout is tested first, then the one of the FAT32 layout, which lies
// elsewhere in the sector; if neither matches, the sector is taken for an MBR. The result in
// disk_type_ decides what DisplayMBR shows.
void MainForm::DecideDiskType() {
  const FatBootRecord record = DecodeFatBootRecord(sectors_[0]);
  if (std::string fat = TypeField(record.fat16.fs_type); fat == "FAT12" || fat == "FAT16") {
    view_.SetLabelText(LabelId::kDiskType, fat);
    disk_type_ = kDiskTypeFat1216;
  } else if (TypeField(record.fat32.fs_type) == "FAT32") {
    view_.SetLabelText(LabelId::kDiskType, "FAT32");
    disk_type_ = kDiskTypeFat32;
  } else {
    view_.SetLabelText(LabelId::kDiskType, "unknown disk / MBR type");
    disk_type_ = kDiskTypeMbr;
  }
}

void MainForm::ReportSectorZeroReadError(int32_t error_code, uint32_t bytes_read) {
  TextPane& result2 = view_.Pane(PaneId::kResult2);
  result2.Append("Errorcode: " + Dec(error_code) + " - " + SystemErrorText(error_code));
  result2.Append("NumberOfBytesRead : " + Dec(bytes_read));
  // Access denied gets extra lines because the user can cure it by running with administrator
  // rights; other errors show only the code and the system's text.
  if (error_code == syserr::kAccessDenied) {
    result2.Append("");
    result2.Append("");
    result2.Append("ERRORCODE 5 :");
    result2.Append("");
    result2.Append("You need ADMIN rights to see results !!");
    result2.Append("Maybe You are logged in as USER ?");
  }
}

// Fills sectors_[1] to sectors_[4] with the first sector of each of the four partitions, entry i
// going to buffer i + 1 because buffer 0 holds the MBR.
void MainForm::ReadBootRecordsForDisplay(const PartitionEntries& entries) {
  const int32_t drive = view_.DriveNumber();
  for (size_t i = 0; i < 4; ++i) {
    SectorBuffer& buffer = sectors_[i + 1];
    const uint32_t start = entries[i].dLbaStart();
    // A start of 0 would read the MBR itself again as a boot record, so the buffer is zeroed
    // instead and the next entry is tried.
    if (start == 0) {
      buffer.fill(0);
      continue;
    }
    try {
      TSectorReadResult read;
      ReadSectorLBA(buffer, drive, SectorSize(), start, read);
      ZeroUndelivered(buffer, read);
    } catch (const std::exception&) {
      view_.ShowMessage("Exception - dLbaStart = " + Dec(start));
      break;
    }
  }
}

// Reads sector 0 of the chosen drive and fills the panes from it. Returns 0 once they are filled,
// and -1 for a negative drive number, an exception or a read error.
int32_t MainForm::DisplayMBR() {
  const int32_t drive = view_.DriveNumber();
  if (drive < 0)
    return -1;

  TSectorReadResult read;
  try {
    ReadSectorLBA(sectors_[0], drive, SectorSize(), 0, read);
  } catch (const std::exception&) {
    view_.ShowMessage("Exception in DisplayMBR / ReadSectorLBA()");
    return -1;
  }

  UpdateBracket bracket(view_);
  // This return comes before ClearResultPanes, so the error lines are added to what the panes
  // already show.
  if (read.ErrorCode != 0) {
    ReportSectorZeroReadError(read.ErrorCode, read.BytesRead);
    return -1;
  }

  ClearResultPanes();
  ShowSectorHex(view_.Pane(PaneId::kMBRhex), sectors_[0]);
  ShowSectorAscii(view_.Pane(PaneId::kMBRascii), sectors_[0]);
  DecideDiskType();
  const PartitionEntries entries = GetPartitionEntries(sectors_[0]);

  if (disk_type_ == kDiskTypeFat1216) {
    ShowBootSector(view_.Pane(PaneId::kResult2), sectors_[0]);
    for (int n = 1; n <= 4; ++n)
      view_.Pane(PartitionPane(n)).Append("no partitions");
  } else {
    // Has to run before the check below, which is handed the four buffers it fills.
    ReadBootRecordsForDisplay(entries);
    const BootRecordBuffers boot_records = {&sectors_[1], &sectors_[2], &sectors_[3], &sectors_[4]};
    const auto message_box = [this](const std::string& text) { view_.ShowMessage(text); };
    if (HDDcheckDependencies(sectors_[0], entries, boot_records, view_.Pane(PaneId::kMessages),
                             message_box) != 0) {
      view_.SetMessagesPanelVisible(true);
    }
    for (int n = 1; n <= 4; ++n) {
      // Panes are numbered from 1 and entries from 0, hence n - 1. Only the first partition's size
      // is kept for later use.
      const uint32_t size_mib =
          ShowPartitionEntry(view_.Pane(PartitionPane(n)), entries[n - 1], SectorSize());
      if (n == 1)
        partition_one_size_mib_ = static_cast<int32_t>(size_mib);
    }
  }
  HighlightPartitionPanes(1);
  return 0;
}

// Colours the four panes by the entries in sectors_[0]. A selection outside 1 to 4 is allowed and
// highlights none, so that each pane gets its used or unused colours.
void MainForm::HighlightPartitionPanes(uint8_t selected) {
  const PartitionEntries entries = GetPartitionEntries(sectors_[0]);
  const bool valid = selected >= 1 && selected <= 4;
  if (valid)
    view_.SetPaneBackground(PartitionPane(selected), colours::kPaleBlue);
  for (int k = 1; k <= 4; ++k) {
    if (valid && k == selected)
      continue;
    // A type byte of 0 marks an unused entry in the partition table.
    const bool used = entries[k - 1].PartitionType() != 0;
    view_.SetPaneBackground(PartitionPane(k), used ? colours::kWhite : colours::kLightGrey);
  }
  for (int k = 1; k <= 4; ++k) {
    if (valid && k == selected)
      continue;
    const bool used = entries[k - 1].PartitionType() != 0;
    view_.SetPaneFontColour(PartitionPane(k), used ? colours::kBlack : colours::kGrey);
  }
}

}  // namespace bootlens
