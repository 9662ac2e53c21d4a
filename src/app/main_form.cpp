// SPDX-License-Identifier: Apache-2.0
#include "app/main_form.h"

#include <exception>

#include "app/window_title.h"

namespace bootlens {

MainForm::MainForm(MainView& view) : view_(view) {}

void MainForm::RunGuarded(const std::function<void()>& command) {
  // Each command reads the disk afresh: a sector that failed in an earlier one is tried again
  // (within one command it is not).
  if (disk_)
    disk_->unreadable = NewLedger(*disk_);
  // What the toolkit's default error handling does with an error no command caught.
  try {
    command();
  } catch (const std::exception& error) {
    view_.ShowMessage(error.what());
  }
}

std::string MainForm::FormShowTitle(const std::string& caption) const {
  return WindowTitle(caption);
}

void MainForm::ClearResultPanes() {
  constexpr PaneId kCleared[] = {PaneId::kPBRhex,   PaneId::kPBRascii, PaneId::kPart1,
                                 PaneId::kPart2,    PaneId::kPart3,    PaneId::kPart4,
                                 PaneId::kResult1,  PaneId::kResult2,  PaneId::kMBRhex,
                                 PaneId::kMBRascii, PaneId::kIOCTL1,   PaneId::kIOCTL2};
  for (PaneId id : kCleared)
    view_.Pane(id).Clear();
}

void MainForm::ResetDriveLabels() {
  view_.SetLabelText(LabelId::kVendorId, "VendorID");
  view_.SetLabelText(LabelId::kProductId, "ProductID");
  view_.SetLabelText(LabelId::kSerialNumber, "SerialNumber");
  view_.SetLabelText(LabelId::kDiskType, "no Device available");
}

void MainForm::Button1Click() {
  view_.SetMessagesPanelVisible(false);
}

}  // namespace bootlens
