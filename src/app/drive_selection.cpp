// SPDX-License-Identifier: Apache-2.0
#include <exception>

#include "app/main_form.h"
#include "device/hdd_info.h"
#include "diskio/drive_catalogue.h"
#include "diskio/system_error.h"
#include "text/number_format.h"

namespace bootlens {
// Switches the window to another physical drive, at start-up and whenever the drive number
// changes. Both paths query the drive's identity, open its context into disk_, show its MBR and
// then analyse partition 1. If the identity query fails, the change handler shows the system's
// error instead and lowers drive_number_limit_. With no context for the drive, disk_ is empty and
// the labels say so.
void MainForm::OpenSelectedDisk() {
  disk_ = ActiveCatalogue().OpenContext(view_.DriveNumber());
  view_.SetLabelText(LabelId::kDriveLocation, disk_ ? disk_->location : "no drive");
  view_.SetLabelText(LabelId::kSectorSize, disk_ ? SectorSizeText(*disk_) : "");
}

void MainForm::FormCreate() {
  RunGuarded([this] {
    view_.ActivatePage(PageId::kMain);
    view_.ActivateMbrPage(MbrPageId::kMbr);
    // Only a starting bound; SpinEdit1ChangeUnguarded lowers it when a drive turns out not to
    // answer.
    drive_number_limit_ = 26;
    selected_partition_ = 1;
    ShowDriveIdentity(view_.DriveNumber());
    OpenSelectedDisk();
    DisplayMBR();
    AnalyzePartitionsClickUnguarded(Sender::kForm);
  });
}

int32_t MainForm::ShowDriveIdentity(int32_t drive_number) {
  // Returning here keeps a negative number from being cast to a byte, where -1 would become drive
  // 255.
  if (drive_number < 0)
    return -1;
  THDDInfo info([this](const std::string& text) { view_.ShowMessage(text); });
  info.QueryDrive(static_cast<uint8_t>(drive_number & 0xFF));
  const int32_t result = info.LastError();
  if (result == 0 && info.IsAvailable()) {
    view_.SetLabelText(LabelId::kVendorId, info.VendorId());
    view_.SetLabelText(LabelId::kProductId, info.ProductId());
    view_.SetLabelText(LabelId::kSerialNumber, info.SerialNumber());
  }
  return result;
}

void MainForm::SpinEdit1Change() {
  RunGuarded([this] { SpinEdit1ChangeUnguarded(); });
}

void MainForm::SpinEdit1ChangeUnguarded() {
  view_.SetPaneBackground(PaneId::kPBRhex, colours::kWhite);
  // After drive 3 has failed the limit is 3, so entering 7 is set back to 3. The number is read
  // again below because of this.
  if (view_.DriveNumber() > drive_number_limit_)
    view_.SetDriveNumber(drive_number_limit_);
  const int32_t drive = view_.DriveNumber();
  const int32_t code = ShowDriveIdentity(drive);
  OpenSelectedDisk();
  try {
    if (code == 0) {
      ClearResultPanes();
      DisplayMBR();
      selected_partition_ = 1;
      AnalyzePartitionsClickUnguarded(Sender::kSpinEdit);
    } else {
      ClearResultPanes();
      ResetDriveLabels();
      TextPane& result2 = view_.Pane(PaneId::kResult2);
      result2.Append("A Drive No. " + Dec(drive) + " does not exist !");
      result2.Append("------------------------------");
      result2.Append("");
      result2.Append("Windows Error Message :");
      result2.Append("");
      result2.Append(SystemErrorText(code));
      // A negative number must not become the limit, since every later choice would then be pulled
      // down to it.
      if (drive >= 0)
        drive_number_limit_ = drive;
    }
  } catch (const std::exception&) {
    view_.ShowMessage("Exception in SpinEdit1Change");
  }
  // Outside the try block, so a visible disk map is redrawn after a failed drive or a caught
  // exception as well.
  if (disk_map_shown_)
    ShowDiskMapUnguarded();
}

}  // namespace bootlens
