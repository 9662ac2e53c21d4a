// SPDX-License-Identifier: Apache-2.0
#include "app/health_command.h"

#include "app/main_form.h"
#include "diskio/drive_catalogue.h"
#include "health/read_drive_health.h"
#include "text/number_format.h"

namespace bootlens {

HealthReport ReadHealthOfDrive(int32_t drive_number) {
  const std::optional<DiskContext> disk = ActiveCatalogue().OpenContext(drive_number);
  // A missing drive yields a filled-in report, not an exception, so the caller can display it like
  // any other.
  if (!disk) {
    HealthReport report;
    report.location = "drive " + Dec(drive_number);
    report.verdict_reason = "no drive";
    report.notes.push_back("There is no drive " + Dec(drive_number) + ".");
    return report;
  }
  return ReadDriveHealth(*disk);
}

void MainForm::ButtonHealthClick() {
  RunGuarded([this] {
    // The page is activated before the read, so it is already in front if the read throws and
    // RunGuarded shows the error.
    view_.ActivatePage(PageId::kSmartReport);
    view_.ShowHealth(ReadHealthOfDrive(view_.DriveNumber()));
  });
}

}  // namespace bootlens
