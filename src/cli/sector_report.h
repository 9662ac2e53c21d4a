// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "diskio/disk_context.h"
#include "diskmap/disk_map.h"
#include "sectorview/sector_page.h"

namespace bootlens {

// The sectors --sector and --count ask for, read from `disk`; nullopt after saying on `err`
// why the address names no sector of the disk (the message gives the disk's last sector). A
// range that runs past the end is cut there: the sectors that exist, and a line on `err`
// naming the disk's last sector. "gpt" and "backup-gpt" show their sector as the GPT header
// that belongs there, whatever it holds.
std::optional<std::vector<SectorPage>> ReadAskedSectors(const ReportOptions& options,
                                                        const DiskContext& disk, const DiskMap& map,
                                                        std::ostream& err);

// "sectors 100 to 120 were asked for; the disk ends at sector 110, so 11 are shown"; empty
// when the range from `first` lies on the disk.
std::string SectorRangeEndText(const ReportOptions& options, const DiskMap& map, uint64_t first);

// Prints the asked sectors of the selected drive as text, a range cut at the disk's end with a
// last line that says where it ends; returns the exit status: 0 when every sector shown was
// read (a range cut at the end included), 1 when one was not or there is no such drive, 2 when
// the address was refused (its first sector past the end among them).
int PrintSectorReport(const ReportOptions& options, std::ostream& out, std::ostream& err);

// The "sectors" member of the JSON report.
nlohmann::json SectorPagesJson(const std::vector<SectorPage>& pages, uint32_t sector_size);

// The "sector_range" member: "first", "asked_count", "shown_count", "cut_at_disk_end" and
// "disk_last_sector" when the size is known.
nlohmann::json SectorRangeJson(const ReportOptions& options, const DiskMap& map,
                               const std::vector<SectorPage>& pages);

}  // namespace bootlens
