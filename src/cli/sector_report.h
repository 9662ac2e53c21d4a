#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <ostream>
#include <vector>

#include "cli/options.h"
#include "diskio/disk_context.h"
#include "diskmap/disk_map.h"
#include "sectorview/sector_page.h"

namespace bootlens {

// The sectors --sector and --count ask for, read from `disk`; nullopt after saying on `err`
// why the address names no sector of the disk (the message gives the disk's last sector).
std::optional<std::vector<SectorPage>> ReadAskedSectors(const ReportOptions& options,
                                                        const DiskContext& disk, const DiskMap& map,
                                                        std::ostream& err);

// Prints the asked sectors of the selected drive as text; returns the exit status: 0 when all
// were read, 1 when one was not or there is no such drive, 2 when the address was refused.
int PrintSectorReport(const ReportOptions& options, std::ostream& out, std::ostream& err);

// The "sectors" member of the JSON report.
nlohmann::json SectorPagesJson(const std::vector<SectorPage>& pages, uint32_t sector_size);

}  // namespace bootlens
