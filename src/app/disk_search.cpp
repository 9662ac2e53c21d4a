// SPDX-License-Identifier: Apache-2.0
#include "app/disk_search.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "diskmap/iec_size.h"
#include "partitions/gpt_type_names.h"
#include "partitions/partition_type_names.h"
#include "scan/scan_lines.h"
#include "scan/search_disk.h"
#include "scan/sfdisk_proposal.h"

namespace bootlens {

// Keeps the last progress for the window's thread and carries its cancel request to the
// search's.
class DiskSearch::Observer : public ScanObserver {
 public:
  void Progress(const ScanProgress& progress) override {
    // Progress arrives on the search's thread while Last is called from the window's, so both copy
    // the whole struct under the lock; otherwise a reader could get fields from two different
    // reports.
    std::lock_guard lock(mutex_);
    progress_ = progress;
  }
  // The flag is atomic, so the search can poll it without the mutex. It never goes back to false;
  // Start gives each search a fresh Observer instead.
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

// Cancel has to come first, or Join would wait for the whole search to run out. The wait itself is
// needed because the thread writes to members of this object until it ends.
DiskSearch::~DiskSearch() {
  Cancel();
  Join();
}

void DiskSearch::Join() {
  // A thread whose function has returned stays joinable until it is joined, so this also collects
  // finished searches. Before the first Start there is nothing to join.
  if (worker_.joinable())
    worker_.join();
}

bool DiskSearch::Start(const DiskContext& disk, const ScanOptions& options) {
  if (running_)
    return false;
  // The last thread may still be on its way out after clearing running_. Assigning a new thread to
  // a worker_ that is still joinable would end the program through std::terminate.
  Join();
  {
    std::lock_guard lock(mutex_);
    result_.reset();
  }
  // Replacing the observer frees the old one, to which the previous thread held a raw pointer, so
  // this must stay after Join.
  observer_ = std::make_unique<Observer>();
  // Set before the thread exists: set afterwards, it could overwrite the false of a search that
  // finished at once, and no later Start would be accepted.
  running_ = true;
  // The thread has its own copy of the context: the window may change drives meanwhile.
  worker_ = std::thread([this, disk, options, observer = observer_.get()] {
    ScanResult result = SearchDisk(disk, options, observer);
    std::lock_guard lock(mutex_);
    // The result is stored before running_ turns false, so a window that sees Running() false will
    // find the result in TakeResult.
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
  // Moving from an optional leaves it engaged with a moved-from value. The reset is what makes a
  // second call return nothing.
  result_.reset();
  return result;
}

std::vector<std::string> SearchColumnTitles() {
  // These thirteen titles stand in the same order as the cells of SearchFindCells; a column added
  // to one must be added to the other at the same place.
  return {"#",         "Device", "Start", "End",         "Sectors",  "Size",    "Type",
          "Type name", "Flags",  "Name",  "File system", "In table", "Evidence"};
}

namespace {

std::string TypeName(const std::string& type, bool gpt) {
  if (gpt) {
    // The GUID is lowered before the lookup, so its case does not matter. The lambda takes
    // unsigned char because std::tolower is undefined for negative values other than EOF.
    std::string lower = type;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    const std::string name = GptTypeName(lower);
    return name.empty() ? "-" : name;
  }
  // Base 16 accepts the type byte with or without a 0x prefix: "0x83" and "83" both give 131. Text
  // without hex digits gives 0.
  const unsigned long code = std::strtoul(type.c_str(), nullptr, 16);
  const std::string& name = LongTypeName(static_cast<uint8_t>(code & 0xFF));
  return name.empty() ? "-" : name;
}

std::string FlagsText(const ScanFind& f, bool gpt) {
  std::vector<std::string> flags;
  // Logical and active are shown for an MBR proposal only, and attributes for a GPT one only, so
  // one find can show different flags under the two labels.
  if (f.logical && !gpt)
    flags.push_back("logical");
  if (f.bootable && !gpt)
    flags.push_back("active");
  if (gpt && f.proposed_attributes != 0)
    flags.push_back(SfdiskAttributes(f.proposed_attributes));
  std::string text;
  for (const std::string& flag : flags)
    text += (text.empty() ? "" : ", ") + flag;
  return text.empty() ? "-" : text;
}

}  // namespace

std::vector<std::string> SearchFindCells(const ScanFind& f, uint32_t sector_size,
                                         const std::string& label) {
  std::string file_system = f.type;
  // Empty parts are skipped so that no double spaces arise: type "ext4", no version and label
  // "DATA" give ext4 "DATA", followed by the UUID if there is one.
  for (const std::string& part :
       {f.version, f.label.empty() ? std::string() : "\"" + f.label + "\"", f.uuid}) {
    if (!part.empty())
      file_system += " " + part;
  }
  if (file_system.empty())
    file_system = "-";
  std::string evidence;
  for (const std::string& e : f.evidence)
    evidence += (evidence.empty() ? "" : "; ") + e;
  // Any label other than "gpt" is treated as MBR.
  const bool gpt = label == "gpt";
  const std::string type = gpt ? GptTypeForFileSystem(f) : MbrTypeForFileSystem(f);
  return {"-",
          "-",
          std::to_string(f.start),
          std::to_string(f.End()),
          std::to_string(f.sectors) + (f.size_known ? "" : "?"),
          IecSize(f.sectors * sector_size),
          type,
          TypeName(type, gpt),
          FlagsText(f, gpt),
          f.proposed_name.empty() ? "-" : f.proposed_name,
          file_system,
          TableCoverText(f.in_table) + (f.table_entry.empty() ? "" : " (" + f.table_entry + ")"),
          evidence};
}

std::vector<std::string> SearchDropColumnTitles() {
  return {"At", "As a volume at", "What", "Why dropped"};
}

std::vector<std::string> SearchDropCells(const ScanDrop& d) {
  return {std::to_string(d.at), std::to_string(d.start), d.what, d.reason};
}

std::string SearchProposalText(const ScanResult& r) {
  if (r.proposed_sfdisk.empty())
    return "# No partition table proposed: nothing was found.\n";
  std::string text;
  for (const std::string& note : r.proposal_notes)
    text += "# " + note + "\n";
  return text + r.proposed_sfdisk;
}

std::string SearchProgressBarText(const ScanProgress& p) {
  // Rounding down keeps the text from claiming 100% early: a fraction of 0.999 shows 99%.
  return std::to_string(static_cast<int>(std::floor(p.Fraction() * 100))) + "% - sector " +
         std::to_string(p.done_sectors) + " of " + std::to_string(p.total_sectors);
}

std::string SearchProgressText(const ScanProgress& p, uint32_t sector_size) {
  // Bytes per second divided by 1048576, the bytes in a MiB: 2000000 sectors of 512 bytes a second
  // give 976.56, shown as 976.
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
