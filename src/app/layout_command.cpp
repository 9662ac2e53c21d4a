#include "app/main_form.h"
#include "layout/get_drive_layout.h"
#include "layout/raw_drive_layout.h"
#include "layout/show_drive_layout.h"

namespace bootlens {

void MainForm::ButtonIOCLTClick() {
  RunGuarded([this] {
    const int32_t drive = view_.DriveNumber();
    const auto message_box = [this](const std::string& text) { view_.ShowMessage(text); };
    const std::optional<TDriveLayoutInformation> reported = GetDriveLayout(drive, message_box);
    ShowDriveLayout(view_.Pane(PaneId::kIOCTL2), reported ? &*reported : nullptr);
    // Built from the copy of sector 0 that the MBR display last read, not read again here. An
    // overlong extended chain throws before MemoIOCTL1 is touched, so it keeps its text.
    const TDriveLayoutInformation rebuilt = BuildDriveLayoutFromSectors(drive, sectors_[0]);
    ShowDriveLayout(view_.Pane(PaneId::kIOCTL1), &rebuilt);
  });
}

}  // namespace bootlens
