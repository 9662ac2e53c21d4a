// SPDX-License-Identifier: Apache-2.0
#include "app/files_browser.h"

#include <algorithm>
#include <cctype>

namespace bootlens {
namespace {

// Lists a directory or copies files out on one worker thread, while the window polls for the
// outcome. List and Copy both hand a job to Run, which refuses it while another runs. The job
// feeds a sink with the library's callbacks, gathers the result in locals and stores it under
// mutex_ as its last step. The window then fetches it once with TakeListing or TakeCopy. The
// atomics running_ and cancel_ are used without the lock.
std::string FoldedName(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return name;
}

void SortForView(std::vector<FileEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const FileEntry& a, const FileEntry& b) {
    const bool a_dir = a.kind == FileKind::kDirectory;
    const bool b_dir = b.kind == FileKind::kDirectory;
    // Directories go before everything else, whatever their names.
    if (a_dir != b_dir)
      return a_dir;
    const std::string a_name = FoldedName(a.path);
    const std::string b_name = FoldedName(b.path);
    // Names that differ only in case fold to the same text; comparing the full paths then gives
    // "A.txt" and "a.txt" a fixed order.
    return a_name != b_name ? a_name < b_name : a.path < b.path;
  });
}

class ListingCollector : public FileListSink {
 public:
  explicit ListingCollector(DirectoryListing& listing) : listing_(listing) {}
  void OnVolume(const VolumeRecord& volume) override { listing_.volume = volume; }
  void OnEntry(const FileEntry& entry) override {
    // The directory itself is not one of its entries.
    if (entry.path != listing_.path)
      listing_.entries.push_back(entry);
  }
  void OnError(const std::string& message) override { listing_.errors.push_back(message); }

 private:
  DirectoryListing& listing_;
};

// Adds up the files under the chosen folders, for the copy's progress bar.
class CopyCounter : public FileListSink {
 public:
  explicit CopyCounter(bool include_deleted) : include_deleted_(include_deleted) {}
  void OnVolume(const VolumeRecord&) override {}
  void OnEntry(const FileEntry& entry) override {
    // Directories add nothing themselves, and deleted files count only if the copy includes them,
    // so that the totals match what the copy is asked to write.
    if (entry.kind != FileKind::kFile || (entry.deleted && !include_deleted_))
      return;
    ++files;
    bytes += entry.size;
  }
  void OnError(const std::string&) override {}

  uint64_t files = 0;
  uint64_t bytes = 0;

 private:
  bool include_deleted_;
};

class CopyCollector : public ExtractSink {
 public:
  CopyCollector(FilesCopyReport& report, std::mutex& mutex, FilesCopyProgress& progress)
      : report_(report), mutex_(mutex), progress_(progress) {}
  void OnVolume(const VolumeRecord&) override {}
  void OnWritten(const ExtractedFile& file) override {
    // The full size is added even for a damaged file; such a file is also listed in the report.
    if (file.entry.kind == FileKind::kFile)
      report_.bytes_written += file.entry.size;
    if (!file.whole)
      report_.damaged.push_back(file);
  }
  void OnNotice(const std::string& message) override { report_.notices.push_back(message); }
  void OnProgress(const ExtractProgress& progress) override {
    // Only this callback locks: progress_ is read by the window during the copy, whereas report_
    // belongs to the worker until the copy ends.
    std::lock_guard lock(mutex_);
    progress_.done = progress;
  }

 private:
  FilesCopyReport& report_;
  std::mutex& mutex_;
  FilesCopyProgress& progress_;
};

}  // namespace

FilesBrowser::~FilesBrowser() {
  // Cancelling first keeps the wait short; the join is needed because the job uses this object's
  // members.
  Cancel();
  Join();
}

void FilesBrowser::Join() {
  if (worker_.joinable())
    worker_.join();
}

void FilesBrowser::Cancel() {
  cancel_ = true;
}

bool FilesBrowser::Run(std::function<void()> job) {
  if (running_)
    return false;
  // The previous thread may have cleared running_ without having been joined, and a joinable
  // worker_ must not be assigned to.
  Join();
  // Cleared only after the join and before the new thread starts, so an old cancel cannot stop the
  // new job and a later one is not lost.
  cancel_ = false;
  running_ = true;
  worker_ = std::thread([this, job = std::move(job)] {
    // The job has stored its result by the time it returns, so whoever sees running_ false can
    // take it.
    job();
    running_ = false;
  });
  return true;
}

bool FilesBrowser::List(const DiskContext& disk, uint64_t start, const std::string& path,
                        const FileIsolationLimits& limits) {
  // The thread keeps its own copy of the context: the window may change drives meanwhile.
  return Run([this, disk, start, path, limits] {
    DirectoryListing listing;
    listing.location = disk.location;
    listing.start = start;
    listing.path = path;
    ListingCollector collector(listing);
    FileListRequest request;
    request.path = path;
    request.recursive = false;
    request.limits = limits;
    listing.outcome = ListFiles(disk, start, request, collector, &cancel_);
    SortForView(listing.entries);
    std::lock_guard lock(mutex_);
    listing_ = std::move(listing);
  });
}

bool FilesBrowser::Copy(const DiskContext& disk, uint64_t start,
                        const std::vector<FileEntry>& chosen, const std::string& destination,
                        bool include_deleted, const FileIsolationLimits& limits) {
  // Run tests this too, but only after progress_ would have been reset; a refused Copy would then
  // wipe the progress of the running one.
  if (running_)
    return false;
  {
    std::lock_guard lock(mutex_);
    // The defaults set counting to true, so the window shows the counting stage from the start.
    progress_ = {};
  }
  return Run([this, disk, start, chosen, destination, include_deleted, limits] {
    FilesCopyProgress totals;
    ExtractRequest request;
    request.paths.clear();
    request.destination = destination;
    request.include_deleted = include_deleted;
    request.limits = limits;
    for (const FileEntry& entry : chosen) {
      request.paths.push_back(entry.path);
      if (entry.kind == FileKind::kFile) {
        ++totals.total_files;
        totals.total_bytes += entry.size;
      } else if (entry.kind == FileKind::kDirectory && !cancel_) {
        // A folder's entry does not tell what its tree holds, so the tree is listed once just to
        // add up its files. After a cancel, the remaining folders are skipped.
        CopyCounter counter(include_deleted);
        FileListRequest tree;
        tree.path = entry.path;
        tree.limits = limits;
        ListFiles(disk, start, tree, counter, &cancel_);
        totals.total_files += counter.files;
        totals.total_bytes += counter.bytes;
      }
    }
    totals.counting = false;
    {
      std::lock_guard lock(mutex_);
      // Must happen before ExtractFiles: its callbacks replace only progress_.done, and storing
      // the totals later would set that back to zero.
      progress_ = totals;
    }
    FilesCopyReport report;
    report.destination = destination;
    // A cancel while counting starts no copy, yet a report marked cancelled is still stored for
    // TakeCopy.
    if (cancel_) {
      report.outcome.cancelled = true;
    } else {
      CopyCollector collector(report, mutex_, progress_);
      // Runs without the lock held, because OnProgress takes the same mutex, which is not
      // recursive.
      report.outcome = ExtractFiles(disk, start, request, collector, &cancel_);
    }
    std::lock_guard lock(mutex_);
    copy_ = std::move(report);
  });
}

FilesCopyProgress FilesBrowser::CopyProgress() const {
  std::lock_guard lock(mutex_);
  return progress_;
}

std::optional<DirectoryListing> FilesBrowser::TakeListing() {
  std::lock_guard lock(mutex_);
  std::optional<DirectoryListing> listing = std::move(listing_);
  listing_.reset();
  return listing;
}

std::optional<FilesCopyReport> FilesBrowser::TakeCopy() {
  std::lock_guard lock(mutex_);
  std::optional<FilesCopyReport> copy = std::move(copy_);
  copy_.reset();
  return copy;
}

}  // namespace bootlens
