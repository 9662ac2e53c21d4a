// SPDX-License-Identifier: Apache-2.0
// Feeds an arbitrary disk image through the disk map: the table kind, the MBR's extended
// chains, both GPT copies and their arrays, every partition's boot record, the findings, the
// text lines and the JSON document. Read at 512- and 4096-byte sectors.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "diskio/disk_context.h"
#include "diskio/scripted_drive_source.h"
#include "diskmap/build_disk_map.h"
#include "diskmap/disk_map_json.h"
#include "diskmap/disk_map_lines.h"

using namespace bootlens;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto drive = std::make_shared<ScriptedDriveSource>(std::vector<uint8_t>(data, data + size));
  for (const uint32_t sector_size : {512u, 4096u}) {
    const DiskMap map = BuildDiskMap(MakeDiskContext(drive, sector_size));
    DiskMapLines(map);
    DiskMapJson(map).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  return 0;
}
