// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "diskio/disk_context.h"
#include "files/file_extraction.h"
#include "files/file_listing.h"

namespace bootlens {

// One directory of a volume as the Files tab shows it.
struct DirectoryListing {
  std::string location;  // the drive's, so that a listing of a drive left since is known
  uint64_t start = 0;
  std::string path;
  std::optional<VolumeRecord> volume;
  std::vector<FileEntry> entries;  // directories first, then files, each by name
  std::vector<std::string> errors;
  FileLevelOutcome outcome;
};

// Where a copy stands. The totals come from listing the chosen folders first.
struct FilesCopyProgress {
  bool counting = true;  // still listing what is to be copied
  uint64_t total_files = 0;
  uint64_t total_bytes = 0;
  ExtractProgress done;
};

// How a copy ended: the outcome with the files written damaged and the notices on the way.
struct FilesCopyReport {
  std::string destination;
  ExtractOutcome outcome;
  uint64_t bytes_written = 0;
  std::vector<ExtractedFile> damaged;  // written with unreadable parts as zeros
  std::vector<std::string> notices;
};

// The Files tab's commands, each on a thread of its own so that the window answers while the
// file-system library works: listing one directory, and copying chosen files and folders out.
// The window polls for progress and, once, for the result. Destroying it cancels what runs and
// waits for it.
class FilesBrowser {
 public:
  FilesBrowser() = default;
  ~FilesBrowser();
  FilesBrowser(const FilesBrowser&) = delete;
  FilesBrowser& operator=(const FilesBrowser&) = delete;

  // Lists the entries of directory `path` of the volume at `start`; false while a command runs.
  bool List(const DiskContext& disk, uint64_t start, const std::string& path,
            const FileIsolationLimits& limits = {});
  // Copies `chosen` (entries of that volume, files or directories with their trees) into the
  // existing directory `destination`; false while a command runs.
  bool Copy(const DiskContext& disk, uint64_t start, const std::vector<FileEntry>& chosen,
            const std::string& destination, bool include_deleted,
            const FileIsolationLimits& limits = {});
  // Stops what runs at the library's next record; what came before is still handed over.
  void Cancel();

  bool Running() const { return running_; }
  FilesCopyProgress CopyProgress() const;
  // The finished command's result, handed over once.
  std::optional<DirectoryListing> TakeListing();
  std::optional<FilesCopyReport> TakeCopy();

 private:
  bool Run(std::function<void()> job);
  void Join();

  std::thread worker_;
  std::atomic<bool> running_ = false;
  std::atomic<bool> cancel_ = false;
  mutable std::mutex mutex_;
  FilesCopyProgress progress_;
  std::optional<DirectoryListing> listing_;
  std::optional<FilesCopyReport> copy_;
};

}  // namespace bootlens
