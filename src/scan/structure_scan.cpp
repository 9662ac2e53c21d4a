#include "scan/structure_scan.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "scan/scan_window.h"
#include "scan/structure_recognisers.h"

namespace bootlens {
namespace {

constexpr uint64_t kUnitBytes = 512;
constexpr uint64_t kPageBytes = 4096;
// Holes shorter than this are read through: asking costs more than reading zeros.
constexpr uint64_t kShortestSkippedHole = 1 << 20;
// Volume structures kept by the default search whose volume would start off every default
// position, for the tables found to name.
constexpr size_t kMaxOffPositionStructures = 4096;

uint64_t RoundUp(uint64_t value, uint64_t unit) {
  return (value + unit - 1) / unit * unit;
}

bool AtDefaultPosition(const ScannedStructure& s, uint32_t sector_size) {
  if (IsDefaultStartPosition(s.start, sector_size))
    return true;
  return s.copy_distance != 0 && s.at >= s.copy_distance &&
         IsDefaultStartPosition(s.at - s.copy_distance, sector_size);
}

// The pass's state: the bytes held, where they lie, and what is still to be looked at.
class Pass {
 public:
  Pass(const DiskContext& disk, const ScanRange& range, const ScanOptions& options,
       ScanObserver* observer)
      : disk_(disk),
        options_(options),
        observer_(observer),
        sector_size_(disk.logical_sector_size),
        begin_(range.first * sector_size_),
        end_((range.last + 1) * sector_size_),
        keep_(RoundUp(kRecogniserLookBehind + kRecogniserLookAhead, kPageBytes) + kPageBytes),
        block_(RoundUp(std::max<uint64_t>(options.block_bytes, kPageBytes), kPageBytes)),
        buffer_(static_cast<uint8_t*>(
                    std::aligned_alloc(kPageBytes, RoundUp(keep_ + block_, kPageBytes))),
                &std::free),
        window_first_(begin_),
        next_unit_(begin_),
        read_at_(begin_),
        started_(std::chrono::steady_clock::now()) {
    result_.first = range.first;
    result_.last = range.last;
  }

  StructureScan Run() {
    if (disk_.source == nullptr) {
      result_.open_error = ENODEV;
      return Finish();
    }
    session_ = disk_.OpenReadSession();
    DataRun run{begin_, begin_};
    while (read_at_ < end_) {
      if (observer_ != nullptr && observer_->Cancelled()) {
        result_.cancelled = true;
        break;
      }
      if (read_at_ >= run.end) {
        run = disk_.source->NextData(read_at_, end_);
        if (run.first >= run.end) {
          read_at_ = end_;  // only holes remain
          break;
        }
        const uint64_t data = run.first / sector_size_ * sector_size_;
        if (data >= read_at_ + kShortestSkippedHole)
          SkipTo(data);
      }
      if (!ReadBlock())
        break;
      Examine(read_at_ >= end_ ? end_ : WindowEnd() - std::min(WindowEnd(), kRecogniserLookAhead));
      Report();
    }
    if (!result_.cancelled && result_.gone_error == 0)
      Examine(std::min(WindowEnd(), end_));
    return Finish();
  }

 private:
  uint64_t WindowEnd() const { return window_first_ + held_; }

  // Looks at every unit up to `until` with what the window holds.
  void Examine(uint64_t until) {
    const ScanWindow window({buffer_.get(), held_}, window_first_, sector_size_, bad_);
    std::vector<ScannedStructure> found;
    for (; next_unit_ < until; next_unit_ += kUnitBytes) {
      // Every unit before `until` lies in the window, which starts at a unit boundary.
      if (!MayHoldStructure(buffer_.get() + (next_unit_ - window_first_)))
        continue;
      found.clear();
      RecogniseStructuresAt(window, next_unit_, found);
      for (const ScannedStructure& s : found)
        Keep(s);
    }
  }

  void Keep(const ScannedStructure& s) {
    if (result_.structures.size() >= options_.max_structures) {
      ++result_.structures_not_kept;
      return;
    }
    if (!options_.deep && IsVolumeStructure(s.kind) && !AtDefaultPosition(s, sector_size_)) {
      if (off_position_kept_ >= kMaxOffPositionStructures) {
        ++result_.structures_not_kept;
        return;
      }
      ++off_position_kept_;
    }
    result_.structures.push_back(s);
  }

  // A hole worth not reading: what is held is looked at to its end, and the window starts
  // again at the data.
  void SkipTo(uint64_t data) {
    Examine(WindowEnd());
    window_first_ = data;
    held_ = 0;
    next_unit_ = data;
    read_at_ = data;
    bad_.clear();
  }

  // Drops what no unit still to be looked at needs, so that a block fits behind the rest.
  void MakeRoom() {
    const uint64_t looking_at = std::min(next_unit_, WindowEnd());
    const uint64_t needed_from =
        looking_at - std::min(looking_at - window_first_, kRecogniserLookBehind);
    // What is kept is a whole number of pages, so that the next block lands on a page.
    const uint64_t keep = RoundUp(WindowEnd() - needed_from, kPageBytes);
    if (keep >= held_)
      return;
    const uint64_t drop = held_ - keep;
    std::memmove(buffer_.get(), buffer_.get() + drop, held_ - drop);
    held_ -= drop;
    window_first_ += drop;
    const uint64_t first_sector = window_first_ / sector_size_;
    std::erase_if(bad_, [first_sector](const UnreadableRange& r) { return r.last < first_sector; });
  }

  // Reads the next block behind the window; false when the pass must end.
  bool ReadBlock() {
    MakeRoom();
    const uint64_t length = std::min(block_, end_ - read_at_);
    const std::span<uint8_t> destination(buffer_.get() + held_, length);
    const uint64_t lba = read_at_ / sector_size_;
    const RawReadResult read = disk_.ReadSectors(*session_, lba, destination);
    uint64_t usable = length;
    bool go_on = true;
    if (read.error_number != 0) {
      if (disk_.unreadable->GoneError() != 0) {
        result_.gone_error = disk_.unreadable->GoneError();
        result_.gone_at = disk_.unreadable->GoneAt();
        usable = read.bytes_read / sector_size_ * sector_size_;
        go_on = false;
      } else if (read.open_failed) {
        result_.open_error = read.error_number;
        return false;
      } else if (read.source_ended) {
        result_.ended_early = true;
        usable = read.bytes_read / sector_size_ * sector_size_;
        end_ = read_at_ + usable;
        go_on = false;
      } else {
        for (const UnreadableRange& r : disk_.unreadable->RangesIn(lba, length / sector_size_))
          bad_.push_back(r);
      }
    }
    held_ += usable;
    read_at_ += usable;
    result_.read_sectors += usable / sector_size_;
    if (!go_on)
      Examine(WindowEnd());
    return go_on;
  }

  void Report() {
    if (observer_ == nullptr)
      return;
    ScanProgress progress;
    progress.total_sectors = (end_ - begin_) / sector_size_;
    progress.done_sectors = (read_at_ - begin_) / sector_size_;
    const double seconds = Elapsed();
    if (seconds > 0) {
      progress.sectors_per_second = progress.done_sectors / seconds;
      if (progress.sectors_per_second > 0)
        progress.seconds_left =
            (progress.total_sectors - progress.done_sectors) / progress.sectors_per_second;
    }
    observer_->Progress(progress);
  }

  double Elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  }

  StructureScan Finish() {
    result_.scanned_sectors = (std::min(read_at_, end_) - begin_) / sector_size_;
    result_.seconds = Elapsed();
    return std::move(result_);
  }

  const DiskContext& disk_;
  const ScanOptions& options_;
  ScanObserver* observer_;
  const uint32_t sector_size_;
  const uint64_t begin_;
  uint64_t end_;
  const uint64_t keep_;
  const uint64_t block_;
  // Page-aligned, and read into at page offsets: the kernel copies into it at the speed of
  // memory then, where a buffer 16 bytes off a page boundary took it several times as long.
  std::unique_ptr<uint8_t, decltype(&std::free)> buffer_;
  uint64_t window_first_;
  uint64_t held_ = 0;
  uint64_t next_unit_;
  uint64_t read_at_;
  std::vector<UnreadableRange> bad_;
  std::unique_ptr<ReadSession> session_;
  size_t off_position_kept_ = 0;
  std::chrono::steady_clock::time_point started_;
  StructureScan result_;
};

}  // namespace

StructureScan ScanStructures(const DiskContext& disk, const ScanRange& range,
                             const ScanOptions& options, ScanObserver* observer) {
  return Pass(disk, range, options, observer).Run();
}

}  // namespace bootlens
