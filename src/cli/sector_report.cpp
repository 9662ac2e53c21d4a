#include "cli/sector_report.h"

#include <nlohmann/json.hpp>

#include "diskio/drive_catalogue.h"
#include "diskmap/build_disk_map.h"
#include "sectorview/lba_expression.h"
#include "sectorview/sector_page_json.h"
#include "sectorview/sector_page_lines.h"

namespace bootlens {

std::optional<std::vector<SectorPage>> ReadAskedSectors(const ReportOptions& options,
                                                        const DiskContext& disk, const DiskMap& map,
                                                        std::ostream& err) {
  const LbaChoice choice = ParseLba(*options.sector, map);
  if (!choice.lba) {
    err << "bootlens-report: --sector: " << choice.error << '\n';
    return std::nullopt;
  }
  const uint64_t first = *choice.lba;
  const uint64_t last = first + options.sector_count - 1;
  for (const uint64_t lba : {first, last}) {
    if (const std::string past = SectorPastEndText(map, lba < first ? UINT64_MAX : lba);
        !past.empty()) {
      err << "bootlens-report: --sector: " << disk.location << ": " << past << '\n';
      return std::nullopt;
    }
  }
  std::vector<SectorPage> pages;
  for (uint64_t lba = first; lba <= last; ++lba)
    pages.push_back(ReadSectorPage(disk, map, lba));
  return pages;
}

int PrintSectorReport(const ReportOptions& options, std::ostream& out, std::ostream& err) {
  const std::optional<DiskContext> disk = ActiveCatalogue().OpenContext(options.drive);
  if (!disk) {
    out << "No drive " << options.drive << ".\n";
    return 1;
  }
  const DiskMap map = BuildDiskMap(*disk);
  const std::optional<std::vector<SectorPage>> pages = ReadAskedSectors(options, *disk, map, err);
  if (!pages)
    return 2;
  int status = 0;
  bool first = true;
  for (const SectorPage& page : *pages) {
    if (!first)
      out << '\n';
    first = false;
    for (const std::string& line : SectorPageLines(page, disk->logical_sector_size))
      out << line << '\n';
    if (!page.Read()) {
      err << "bootlens-report: " << page.error_text << '\n';
      status = 1;
    }
  }
  out.flush();
  return status;
}

nlohmann::json SectorPagesJson(const std::vector<SectorPage>& pages, uint32_t sector_size) {
  nlohmann::json sectors = nlohmann::json::array();
  for (const SectorPage& page : pages)
    sectors.push_back(SectorPageJson(page, sector_size));
  return sectors;
}

}  // namespace bootlens
