// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "diskio/disk_context.h"
#include "files/walk_request.h"

namespace bootlens {

// Runs in the child process: loads libtsk, opens the file system at `start_lba` of `disk`
// through the disk's own reads and sends what it finds to `parent` as frames (file_stream.h),
// ending with kDone. Each directory is listed once, however often the tree leads back to it.
class ParentChannel;
void WalkVolume(const DiskContext& disk, uint64_t start_lba, const VolumeWalkRequest& request,
                ParentChannel& parent);

}  // namespace bootlens
