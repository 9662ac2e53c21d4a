// SPDX-License-Identifier: Apache-2.0
#include "app/sector_zero_failure.h"

#include "diskio/access_advice.h"
#include "diskio/drive_catalogue.h"
#include "diskio/sector_buffer.h"
#include "diskio/system_error.h"

namespace bootlens {

// Looks the drive up in the active catalogue, tries to read its sector 0 and words the outcome: no
// lines on success, otherwise one line with the reason and perhaps a second with advice on access.
std::vector<std::string> SectorZeroFailureLines(int drive_number) {
  const auto drive = ActiveCatalogue().Find(drive_number);
  if (drive == nullptr)
    return {"drive " + std::to_string(drive_number) + " names no drive"};
  SectorBuffer sector{};
  const RawReadResult read = drive->ReadAt(0, sector);
  // Both tests are needed: an open can fail with error number 0, which is worded below as "no such
  // drive" instead of an errno text.
  if (read.error_number == 0 && !read.open_failed)
    return {};
  std::vector<std::string> lines{
      "drive " + std::to_string(drive_number) + " (" + drive->Location() +
      "): " + (read.open_failed ? "could not be opened: " : "sector 0 could not be read: ") +
      (read.error_number != 0 ? ErrnoText(read.error_number) : "no such drive")};
  // A container says which header its library refused, and why.
  if (read.open_failed)
    if (const std::string why = drive->OpenFailureText(); !why.empty())
      lines.front() += " (" + why + ")";
  if (std::string advice = AccessAdvice(drive->Location(), read.error_number); !advice.empty())
    lines.push_back(std::move(advice));
  return lines;
}

}  // namespace bootlens
