// SPDX-License-Identifier: Apache-2.0
#include "cli/scan_range_options.h"

#include "diskio/drive_catalogue.h"
#include "diskmap/build_disk_map.h"
#include "scan/scan_options.h"
#include "sectorview/lba_expression.h"

namespace bootlens {

// Resolves the typed bounds against a map built for this call, since a name such as p2 has a
// sector only on a given disk, then checks both bounds together as one range. Each bound is stored
// as soon as it resolves, so scan_from may be set even when the result is false.
bool ResolveScanRangeOptions(ReportOptions& options, std::ostream& err) {
  const std::optional<DiskContext> disk = ActiveCatalogue().OpenContext(options.drive);
  if (!disk)
    return true;
  const DiskMap map = BuildDiskMap(*disk);
  const auto resolve = [&](const char* name, const std::optional<std::string>& text,
                           std::optional<uint64_t>& lba) {
    // A bound that was not typed counts as resolved and stays empty.
    if (!text)
      return true;
    const LbaChoice choice = ParseLba(*text, map);
    if (!choice.lba) {
      err << "bootlens-report: " << name << ": " << choice.error << '\n';
      return false;
    }
    lba = choice.lba;
    return true;
  };
  if (!resolve("--from", options.scan_from_text, options.scan_from) ||
      !resolve("--to", options.scan_to_text, options.scan_to))
    return false;
  if (disk->SectorCount() == 0)
    return true;  // the search names the unknown size itself
  // Only the bounds matter here; the resolved range is used for its error text and then dropped.
  ScanOptions range_only;
  range_only.from = options.scan_from;
  range_only.to = options.scan_to;
  if (const ScanRange range = ResolveScanRange(*disk, range_only); !range.error.empty()) {
    err << "bootlens-report: " << disk->location << ": " << range.error << '\n';
    return false;
  }
  return true;
}

}  // namespace bootlens
