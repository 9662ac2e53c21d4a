#pragma once

#include <string>

#include "diskio/sector_buffer.h"

namespace bootlens {

// The line the window shows outside its panes when sector 0 is a protective MBR: the main page
// shows that MBR's four entries, and only the Disk Map tab lists the GPT's partitions. Empty
// for any other sector 0.
std::string GptHint(const SectorBuffer& sector_zero);

}  // namespace bootlens
