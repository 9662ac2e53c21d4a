// SPDX-License-Identifier: Apache-2.0
// Feeds an arbitrary disk image through the sector browser and the drawn disk: every bookmark
// of its map and its first sectors recognised, each as text, JSON and the Sectors page's
// screen, and the map laid out as a bar. Read at 512- and 4096-byte sectors.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/disk_bar_layout.h"
#include "app/sector_screen.h"
#include "diskio/disk_context.h"
#include "diskio/scripted_drive_source.h"
#include "diskmap/build_disk_map.h"
#include "sectorview/sector_bookmarks.h"
#include "sectorview/sector_page.h"
#include "sectorview/sector_page_json.h"
#include "sectorview/sector_page_lines.h"

using namespace bootlens;

namespace {

void Browse(const DiskContext& disk, const DiskMap& map, uint64_t lba) {
  const SectorPage page = ReadSectorPage(disk, map, lba);
  SectorPageLines(page, disk.logical_sector_size);
  SectorPageJson(page, disk.logical_sector_size)
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  MakeSectorScreen(page, disk.logical_sector_size, map.sector_count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto drive = std::make_shared<ScriptedDriveSource>(std::vector<uint8_t>(data, data + size));
  for (const uint32_t sector_size : {512u, 4096u}) {
    const DiskContext disk = MakeDiskContext(drive, sector_size);
    const DiskMap map = BuildDiskMap(disk);
    for (uint64_t lba = 0; lba < std::min<uint64_t>(map.sector_count, 40); ++lba)
      Browse(disk, map, lba);
    for (const SectorBookmark& mark : SectorBookmarks(map))
      Browse(disk, map, mark.lba);
    LayoutDiskBar(map, 880);
    LayoutDiskBar(map, 10);
  }
  return 0;
}
