// SPDX-License-Identifier: Apache-2.0
#include "cli/sector_report.h"

#include <nlohmann/json.hpp>

#include "diskio/drive_catalogue.h"
#include "diskmap/build_disk_map.h"
#include "sectorview/lba_expression.h"
#include "sectorview/sector_page_json.h"
#include "sectorview/sector_page_lines.h"

namespace bootlens {

// Reads the sectors that --sector and --count ask for and renders them as text or JSON.
// ReadAskedSectors turns the address into a sector number and reads one page per sector, stopping
// at the end of the disk; the JSON functions work on pages already read. The text and JSON
// accounts of a shortened range both recompute its end with LastSectorOfRange from the same first
// sector and count, so they agree. options.sector must be set before the call, as it is
// dereferenced unchecked.
std::optional<std::vector<SectorPage>> ReadAskedSectors(const ReportOptions& options,
                                                        const DiskContext& disk, const DiskMap& map,
                                                        std::ostream& err) {
  const LbaChoice choice = ParseLba(*options.sector, map);
  if (!choice.lba) {
    err << "bootlens-report: --sector: " << choice.error << '\n';
    return std::nullopt;
  }
  const uint64_t first = *choice.lba;
  // Only a start past the end is refused; a range that starts on the disk and runs over is
  // shortened instead.
  if (const std::string past = SectorPastEndText(map, first); !past.empty()) {
    err << "bootlens-report: --sector: " << disk.location << ": " << past << '\n';
    return std::nullopt;
  }
  // A range that runs past the end shows the sectors that exist; SectorRangeEndText says so.
  const uint64_t last = LastSectorOfRange(map, first, options.sector_count);
  std::vector<SectorPage> pages;
  // `last` is included. The GPT header hint belongs to the address as typed, so it is passed for
  // the first sector alone.
  for (uint64_t lba = first; lba <= last; ++lba)
    pages.push_back(ReadSectorPage(disk, map, lba, choice.gpt_header_place && lba == first));
  if (const std::string end = SectorRangeEndText(options, map, first); !end.empty())
    err << "bootlens-report: --sector: " << disk.location << ": " << end << '\n';
  return pages;
}

// Empty when the range fits. With first 998, a count of 4 and a disk ending at sector 999, `asked`
// is 1001 and `last` 999, so the text says that 2 are shown.
std::string SectorRangeEndText(const ReportOptions& options, const DiskMap& map, uint64_t first) {
  const uint64_t last = LastSectorOfRange(map, first, options.sector_count);
  const uint64_t asked = first + (options.sector_count - 1);
  // A count of 0 would wrap sector_count - 1 to 4294967295 and make the range look cut, so it
  // yields no text.
  if (last >= asked || options.sector_count == 0)
    return {};
  return "sectors " + std::to_string(first) + " to " + std::to_string(asked) +
         " were asked for; the disk ends at sector " + std::to_string(last) + ", so " +
         std::to_string(last - first + 1) + " are shown";
}

int PrintSectorReport(const ReportOptions& options, std::ostream& out, std::ostream& err) {
  const std::optional<DiskContext> disk = ActiveCatalogue().OpenContext(options.drive);
  if (!disk) {
    out << "No drive " << options.drive << ".\n";
    return 1;
  }
  const DiskMap map = BuildDiskMap(*disk);
  const std::optional<std::vector<SectorPage>> pages = ReadAskedSectors(options, *disk, map, err);
  // The reason is already on `err`; RunReport takes 2 as a usage error and prints no other
  // section.
  if (!pages)
    return 2;
  int status = 0;
  bool first = true;
  const uint64_t first_lba = pages->empty() ? 0 : pages->front().lba;
  for (const SectorPage& page : *pages) {
    if (!first)
      out << '\n';
    first = false;
    for (const std::string& line : SectorPageLines(page, disk->logical_sector_size))
      out << line << '\n';
    // An unreadable sector does not end the loop: its lines are on `out`, the reason goes to
    // `err`, and the pages after it still follow.
    if (!page.Read()) {
      err << "bootlens-report: " << page.error_text << '\n';
      status = 1;
    }
  }
  // ReadAskedSectors has put this on `err`; it is repeated on `out` so that the printed report
  // shows its own cut.
  if (const std::string end = SectorRangeEndText(options, map, first_lba); !end.empty())
    out << "\nThe " << end << ".\n";
  out.flush();
  return status;
}

nlohmann::json SectorPagesJson(const std::vector<SectorPage>& pages, uint32_t sector_size) {
  nlohmann::json sectors = nlohmann::json::array();
  for (const SectorPage& page : pages)
    sectors.push_back(SectorPageJson(page, sector_size));
  return sectors;
}

nlohmann::json SectorRangeJson(const ReportOptions& options, const DiskMap& map,
                               const std::vector<SectorPage>& pages) {
  // Without pages there is no first sector to describe, and front() would be undefined, so the
  // value is JSON null.
  if (pages.empty())
    return nullptr;
  const uint64_t first = pages.front().lba;
  const uint64_t last = LastSectorOfRange(map, first, options.sector_count);
  // In the example of 998 with a count of 4, asked_count is 4, shown_count 2 and cut_at_disk_end
  // true.
  nlohmann::json range = {{"first", first},
                          {"asked_count", options.sector_count},
                          {"shown_count", pages.size()},
                          {"cut_at_disk_end", last < first + (options.sector_count - 1)}};
  // The key is left out when the size is unknown or zero, as there is then no last sector to name.
  if (map.size_error == 0 && map.sector_count > 0)
    range["disk_last_sector"] = map.sector_count - 1;
  return range;
}

}  // namespace bootlens
