#include "app/main_form.h"
#include "layout/get_drive_layout.h"
#include "layout/raw_drive_layout.h"
#include "layout/show_drive_layout.h"

namespace bootlens {

void MainForm::ButtonIOCLTClick() {
  RunGuarded([this] {
    const auto message_box = [this](const std::string& text) { view_.ShowMessage(text); };
    const DiskContext no_disk;
    const DiskContext& disk = disk_ ? *disk_ : no_disk;
    const std::optional<TDriveLayoutInformation> reported =
        disk_ ? GetDriveLayout(disk, message_box) : std::nullopt;
    ShowDriveLayout(view_.Pane(PaneId::kIOCTL2), reported ? &*reported : nullptr);
    // Built from the copy of sector 0 that the MBR display last read, not read again here. An
    // overlong extended chain throws before MemoIOCTL1 is touched, so it keeps its text.
    const TDriveLayoutInformation rebuilt = BuildDriveLayoutFromSectors(disk, sectors_[0]);
    ShowDriveLayout(view_.Pane(PaneId::kIOCTL1), &rebuilt);
  });
}

}  // namespace bootlens
