// SPDX-License-Identifier: Apache-2.0
#include "app/main_form.h"
#include "diskio/system_error.h"
#include "layout/get_drive_layout.h"
#include "layout/raw_drive_layout.h"
#include "layout/show_drive_layout.h"
#include "text/number_format.h"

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
    std::vector<CutChain> cut_chains;
    const TDriveLayoutInformation rebuilt =
        BuildDriveLayoutFromSectors(disk, sectors_[0], &cut_chains);
    ShowDriveLayout(view_.Pane(PaneId::kIOCTL1), &rebuilt);
    // The pane's lines cannot tell a chain cut by a bad sector from one that ends there.
    for (const CutChain& cut : cut_chains) {
      view_.ShowMessage("The extended partition at sector " + Dec(cut.base) +
                        ": its chain stops at the extended boot record at sector " +
                        Dec(cut.sector) + ", which could not be read:\n" +
                        ErrnoText(cut.error_number) + "\nThe entries before it are shown.");
    }
  });
}

}  // namespace bootlens
