// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "diskio/disk_context.h"
#include "files/file_records.h"

namespace bootlens {

class StartedChild;

// The bounds of the child process the file-system library runs in: a damaged volume can make
// it loop or allocate without end, and the parent must still answer.
struct FileIsolationLimits {
  uint32_t no_progress_seconds = 30;     // wall clock without a record from the child: stopped
  uint64_t memory_bytes = 512ull << 20;  // address space the child may add to its own
  uint32_t cpu_seconds = 600;            // processor time of the whole child
};

// Which part of the tree to list.
struct FileListRequest {
  std::string path = "/";  // the directory (or file) to start at
  bool recursive = true;   // false: the entries of `path` only, for a view of one directory
  bool with_runs = false;  // each entry names the sectors of its content (FileEntry::runs)
  FileIsolationLimits limits;
  // bootlens-files started ahead (StartFilesHelper), or none: started when the work begins.
  std::shared_ptr<StartedChild> started_child;
};

// Receives the listing as it arrives, in the caller's thread; nothing is held for it.
class FileListSink {
 public:
  virtual ~FileListSink() = default;
  // Once, before any entry, when the file system opened.
  virtual void OnVolume(const VolumeRecord& volume) = 0;
  virtual void OnEntry(const FileEntry& entry) = 0;
  // A directory or file the library could not read; the listing goes on.
  virtual void OnError(const std::string& message) = 0;
};

// How a listing or a copy ended.
struct FileLevelOutcome {
  bool opened = false;                 // the file system was recognised and opened
  std::string open_error;              // when not: names the drive, the start sector and the reason
  std::optional<std::string> stopped;  // "listing stopped: ..." when the child did not finish
  bool cancelled = false;              // the caller's cancel flag ended it
  uint64_t entries = 0;                // entries delivered
};

// Lists the file system that starts at logical sector `start_lba` of `disk`, through the
// disk's own reads (an unreadable sector is an error for the library and lands in
// disk.unreadable). Runs the library in a child process within request.limits; what it
// streamed before it ended is delivered. `cancel`, when given, is polled: setting it stops
// the child.
FileLevelOutcome ListFiles(const DiskContext& disk, uint64_t start_lba,
                           const FileListRequest& request, FileListSink& sink,
                           const std::atomic<bool>* cancel = nullptr);

}  // namespace bootlens
