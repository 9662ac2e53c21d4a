// SPDX-License-Identifier: Apache-2.0
#include "cli/read_failure_lines.h"

#include "diskio/drive_catalogue.h"
#include "diskio/failing_disk_advice.h"
#include "diskio/system_error.h"
#include "text/number_format.h"

namespace bootlens {

// Builds the standard-error text for drives and failed reads. Lines about a known drive share one
// prefix made of its number and location; a number that names no drive gets a line listing the
// valid ones. The functions that explain a failure write straight to the given stream, and the one
// for the map also returns whether it wrote, from which PrintDiskMap takes its exit status.
std::string DriveLinePrefix(int drive_number, const std::string& location) {
  return "bootlens-report: drive " + std::to_string(drive_number) + " (" + location + "): ";
}

std::string DrivePrefixOf(int drive_number) {
  const auto drive = ActiveCatalogue().Find(drive_number);
  return drive == nullptr ? "bootlens-report: " : DriveLinePrefix(drive_number, drive->Location());
}

void ExplainMissingDrive(std::ostream& err, int drive_number) {
  const int count = ActiveCatalogue().Count();
  err << "bootlens-report: drive " << drive_number << " names no drive: ";
  // Drive numbers start at 0, so three drives read "0 to 2". None and one have their own wording
  // because the range would come out as "0 to -1" or "0 to 0".
  if (count == 0)
    err << "there is none";
  else if (count == 1)
    err << "the only drive is 0 (see --list)";
  else
    err << "the drives are 0 to " << count - 1 << " (see --list)";
  err << '\n';
}

bool ExplainMapReadFailures(std::ostream& err, int drive_number, const DiskMap& map) {
  const std::string prefix = DriveLinePrefix(drive_number, map.location);
  bool said = false;
  // A failed open leaves its error in sector_zero_error; returning here keeps the sector 0 check
  // below from reporting the same error again.
  if (map.open_failed) {
    err << prefix << "could not be opened: " << ErrnoText(map.sector_zero_error);
    // A container says which header its library refused, and why.
    if (const auto drive = ActiveCatalogue().Find(drive_number); drive != nullptr)
      if (const std::string why = drive->OpenFailureText(); !why.empty())
        err << " (" << why << ")";
    err << '\n';
    return true;
  }
  if (map.gone_error != 0) {
    err << prefix << "the disk went away at sector " << Dec(map.gone_at) << " ("
        << ErrnoText(map.gone_error) << "); the report holds what was read before\n";
    said = true;
  }
  // When the disk went away the line above has given the cause, so sector 0 is not named as a
  // second failure.
  if (map.sector_zero_error != 0 && map.gone_error == 0) {
    err << prefix << "sector 0 could not be read: " << ErrnoText(map.sector_zero_error) << '\n';
    said = true;
  }
  if (map.unreadable_sectors > 0) {
    err << prefix << Dec(map.unreadable_sectors)
        << (map.unreadable_sectors == 1 ? " sector" : " sectors") << " could not be read";
    // The count and the list are separate fields; front() needs an entry, so a count without a
    // list prints no position.
    if (!map.unreadable.empty())
      err << ", the first at sector " << Dec(map.unreadable.front().first) << ": "
          << ErrnoText(map.unreadable.front().error_number);
    err << " (see the findings)\n";
    said = true;
    if (map.block_device)
      err << "bootlens-report: " << FailingDiskAdvice(map.location) << '\n';
  }
  return said;
}

}  // namespace bootlens
