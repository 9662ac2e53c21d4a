// SPDX-License-Identifier: Apache-2.0
// Feeds an arbitrary disk image through the search for lost partitions: every recogniser at
// every default position and, in the deep search, at every sector; the finds resolved, the
// proposed table, its lines and JSON. Small blocks make the input's structures straddle them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "diskio/disk_context.h"
#include "diskio/scripted_drive_source.h"
#include "scan/scan_json.h"
#include "scan/scan_lines.h"
#include "scan/search_disk.h"

using namespace bootlens;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto drive = std::make_shared<ScriptedDriveSource>(std::vector<uint8_t>(data, data + size));
  for (const uint32_t sector_size : {512u, 4096u}) {
    const DiskContext disk = MakeDiskContext(drive, sector_size);
    for (const bool deep : {false, true}) {
      ScanOptions options;
      options.deep = deep;
      options.block_bytes = 8192;
      const ScanResult result = SearchDisk(disk, options, nullptr);
      ScanResultLines(result);
      ScanResultJson(result).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
  }
  return 0;
}
