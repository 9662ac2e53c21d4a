// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

namespace bootlens {

// What the child process walks and whether it reads the files' content.
struct VolumeWalkRequest {
  std::vector<std::string> paths = {"/"};
  bool recursive = true;
  // Each entry names the sectors its content lies in. Without it they are looked up only
  // while the disk's ledger holds unreadable sectors: a file's damage needs them, nothing
  // else of a listing does, and walking every file's blocks costs as much as the listing.
  bool with_runs = false;
  bool copy_content = false;    // send each file's bytes or extents (kFileBegin ... kFileEnd)
  bool include_deleted = true;  // with copy_content: also deleted files still in place
};

}  // namespace bootlens
