// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "diskio/disk_context.h"
#include "files/file_listing.h"
#include "files/file_records.h"

namespace bootlens {

// What to copy out of one file system and where to.
struct ExtractRequest {
  // Absolute paths in the file system; a directory brings its whole tree. Each lands under
  // `destination` at its own path from the root (/docs/a.txt -> DESTINATION/docs/a.txt).
  std::vector<std::string> paths = {"/"};
  std::string destination;       // an existing directory, not on the disk being read
  bool include_deleted = false;  // also deleted files whose content the library still finds
  FileIsolationLimits limits;
  // bootlens-files started ahead (StartFilesHelper), or none: started when the work begins.
  std::shared_ptr<StartedChild> started_child;
};

// Where a copy stands, for a progress line or bar.
struct ExtractProgress {
  uint64_t files_done = 0;
  uint64_t bytes_done = 0;
  std::string current_path;  // the file being copied, as the file system names it
};

// One file or directory written.
struct ExtractedFile {
  FileEntry entry;         // with its damage after the copy
  std::string written_to;  // the path in the destination
  bool whole = true;       // false: some sectors could not be read and were written as zeros
};

// Receives the copy's events in the caller's thread.
class ExtractSink {
 public:
  virtual ~ExtractSink() = default;
  virtual void OnVolume(const VolumeRecord& volume) = 0;
  virtual void OnWritten(const ExtractedFile& file) = 0;
  // A name changed on the way (made safe, numbered beside an existing file) or an entry that
  // could not be read or written; the copy goes on.
  virtual void OnNotice(const std::string& message) = 0;
  virtual void OnProgress(const ExtractProgress& progress) = 0;
};

struct ExtractOutcome : FileLevelOutcome {
  std::string refused;            // the destination may not be used (on the source disk, missing)
  bool destination_full = false;  // the destination's disk filled up: the copy stopped there
  uint64_t files_written = 0;
  uint64_t files_damaged = 0;  // written with unreadable parts as zeros, or not at all
  uint64_t errors = 0;         // directories not read, files or directories not written
};

// Copies `request.paths` of the file system at `start_lba` into request.destination, reading
// through the disk's context in an isolated child as ListFiles does. Never overwrites: a name
// already present gets a number ("name (1)").
ExtractOutcome ExtractFiles(const DiskContext& disk, uint64_t start_lba,
                            const ExtractRequest& request, ExtractSink& sink,
                            const std::atomic<bool>* cancel = nullptr);

}  // namespace bootlens
