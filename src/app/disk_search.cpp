#include "app/disk_search.h"

#include <cmath>

#include "diskmap/iec_size.h"
#include "scan/scan_lines.h"
#include "scan/search_disk.h"
#include "scan/sfdisk_proposal.h"

namespace bootlens {

// Keeps the last progress for the window's thread and carries its cancel request to the
// search's.
class DiskSearch::Observer : public ScanObserver {
 public:
  void Progress(const ScanProgress& progress) override {
    std::lock_guard lock(mutex_);
    progress_ = progress;
  }
  bool Cancelled() const override { return cancelled_; }

  void Cancel() { cancelled_ = true; }
  ScanProgress Last() const {
    std::lock_guard lock(mutex_);
    return progress_;
  }

 private:
  std::atomic<bool> cancelled_ = false;
  mutable std::mutex mutex_;
  ScanProgress progress_;
};

DiskSearch::DiskSearch() = default;

DiskSearch::~DiskSearch() {
  Cancel();
  Join();
}

void DiskSearch::Join() {
  if (worker_.joinable())
    worker_.join();
}

bool DiskSearch::Start(const DiskContext& disk, const ScanOptions& options) {
  if (running_)
    return false;
  Join();
  {
    std::lock_guard lock(mutex_);
    result_.reset();
  }
  observer_ = std::make_unique<Observer>();
  running_ = true;
  // The thread has its own copy of the context: the window may change drives meanwhile.
  worker_ = std::thread([this, disk, options, observer = observer_.get()] {
    ScanResult result = SearchDisk(disk, options, observer);
    std::lock_guard lock(mutex_);
    result_ = std::move(result);
    running_ = false;
  });
  return true;
}

void DiskSearch::Cancel() {
  if (observer_ != nullptr)
    observer_->Cancel();
}

ScanProgress DiskSearch::Progress() const {
  return observer_ != nullptr ? observer_->Last() : ScanProgress{};
}

std::optional<ScanResult> DiskSearch::TakeResult() {
  std::lock_guard lock(mutex_);
  std::optional<ScanResult> result = std::move(result_);
  result_.reset();
  return result;
}

std::vector<std::string> SearchColumnTitles() {
  return {"#",         "Device", "Start", "End",         "Sectors",  "Size",    "Type",
          "Type name", "Flags",  "Name",  "File system", "In table", "Evidence"};
}

std::vector<std::string> SearchFindCells(const ScanFind& f, uint32_t sector_size) {
  std::string file_system = f.type;
  for (const std::string& part :
       {f.version, f.label.empty() ? std::string() : "\"" + f.label + "\"", f.uuid}) {
    if (!part.empty())
      file_system += " " + part;
  }
  std::string evidence;
  for (const std::string& e : f.evidence)
    evidence += (evidence.empty() ? "" : "; ") + e;
  return {"-",
          "-",
          std::to_string(f.start),
          std::to_string(f.End()),
          std::to_string(f.sectors) + (f.size_known ? "" : "?"),
          IecSize(f.sectors * sector_size),
          MbrTypeForFileSystem(f),
          "-",
          f.logical ? "logical" : "-",
          f.proposed_name.empty() ? "-" : f.proposed_name,
          file_system,
          TableCoverText(f.in_table) + (f.table_entry.empty() ? "" : " (" + f.table_entry + ")"),
          evidence};
}

std::string SearchProgressText(const ScanProgress& p, uint32_t sector_size) {
  const double mib_per_second = p.sectors_per_second * sector_size / (1 << 20);
  return std::to_string(static_cast<int>(std::floor(p.Fraction() * 100))) + " %, " +
         std::to_string(static_cast<uint64_t>(mib_per_second)) + " MiB/s, " +
         DurationText(p.seconds_left) + " left";
}

std::string SearchSummaryText(const ScanResult& r) {
  size_t outside = 0;
  for (const ScanFind& f : r.found)
    outside += f.in_table == TableCover::kNone ? 1 : 0;
  std::string text = std::to_string(r.found.size()) + " found, " + std::to_string(outside) +
                     " outside every table, " + std::to_string(r.dropped.size()) + " dropped; " +
                     std::to_string(r.unreadable_sectors) + " sectors unreadable";
  if (r.cancelled)
    text += "; cancelled";
  if (r.gone_error != 0)
    text += "; the disk went away at sector " + std::to_string(r.gone_at);
  for (const std::string& note : r.notes)
    text += "; " + note;
  return text;
}

}  // namespace bootlens
