// SPDX-License-Identifier: Apache-2.0
#include "app/main_form.h"
#include "device/smart_report.h"

namespace bootlens {

// Brings the report's page forward, then fills its pane for the selected drive, all inside
// RunGuarded.
void MainForm::SpeedButton1Click() {
  RunGuarded([this] {
    view_.ActivatePage(PageId::kSmartReport);
    ShowSmartReport(view_.Pane(PaneId::kSmart), view_.DriveNumber());
  });
}

}  // namespace bootlens
