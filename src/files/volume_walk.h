// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diskio/disk_context.h"

namespace bootlens {

// What the child process walks and whether it reads the files' content.
struct VolumeWalkRequest {
  std::vector<std::string> paths = {"/"};
  bool recursive = true;
  bool copy_content = false;    // send each file's bytes (kFileBegin, kFileData, kFileEnd)
  bool include_deleted = true;  // with copy_content: also deleted files still in place
};

// Runs in the child process: loads libtsk, opens the file system at `start_lba` of `disk`
// through the disk's own reads and sends what it finds to `fd` as frames (file_stream.h),
// ending with kDone. Each directory is listed once, however often the tree leads back to it.
void WalkVolume(const DiskContext& disk, uint64_t start_lba, const VolumeWalkRequest& request,
                int fd);

}  // namespace bootlens
