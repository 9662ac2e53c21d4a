// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "diskio/disk_context.h"
#include "diskio/sector_buffer.h"

namespace bootlens {

// The lines the window shows outside its panes about the disk it reads, one per line of the
// text, empty when there is nothing to say: the rescue map an image is read with; that a
// device showed unreadable sectors and is best imaged first; that sector 0 is a protective
// MBR, whose four entries the main page shows while only the Disk Map tab lists the GPT's
// partitions.
std::string DiskHint(const DiskContext* disk, const SectorBuffer& sector_zero);

}  // namespace bootlens
