// SPDX-License-Identifier: Apache-2.0
#include "scan/structure_scan.h"

#include <algorithm>
#include <chrono>

#include "scan/read_ahead.h"
#include "scan/scan_window.h"
#include "scan/structure_recognisers.h"

namespace bootlens {
namespace {

constexpr uint64_t kUnitBytes = 512;
// What of one block the units looked at with the next may need: their look-behind and
// look-ahead, and the unit itself.
constexpr uint64_t kCarriedBytes = kRecogniserLookBehind + kRecogniserLookAhead + kUnitBytes;
// Holes shorter than this are read through: asking costs more than reading zeros.
constexpr uint64_t kShortestSkippedHole = 1 << 20;
// Volume structures kept by the default search whose volume would start off every default
// position, for the tables found to name.
constexpr size_t kMaxOffPositionStructures = 4096;

bool AtDefaultPosition(const ScannedStructure& s, uint32_t sector_size) {
  if (IsDefaultStartPosition(s.start, sector_size))
    return true;
  return s.copy_distance != 0 && s.at >= s.copy_distance &&
         IsDefaultStartPosition(s.at - s.copy_distance, sector_size);
}

// The pass's state: the bytes of the window, where they lie, and what is still to be looked
// at. The window is the block last read with the end of the one before it put in front.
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
        window_first_(begin_),
        next_unit_(begin_),
        read_at_(begin_),
        started_(std::chrono::steady_clock::now()) {
    result_.first = range.first;
    result_.last = range.last;
  }

  StructureScan Run() {
    ReadAhead blocks(disk_, begin_, end_, options_.block_bytes, kCarriedBytes,
                     kShortestSkippedHole);
    while (true) {
      if (observer_ != nullptr && observer_->Cancelled()) {
        result_.cancelled = true;
        break;
      }
      ReadAheadBlock* block = blocks.Next(StillNeeded());
      if (block == nullptr)
        break;
      if (block->open_error != 0) {
        result_.open_error = block->open_error;
        return Finish();
      }
      Join(*block);
      read_at_ = block->reached;
      result_.read_sectors += block->length / sector_size_;
      if (block->gone_error != 0) {
        result_.gone_error = block->gone_error;
        result_.gone_at = block->gone_at;
      }
      result_.ended_early = block->ended_early;
      if (block->last)
        break;
      Examine(WindowEnd() - std::min(WindowEnd() - window_first_, kRecogniserLookAhead));
      Report();
    }
    if (!result_.cancelled) {
      Examine(WindowEnd());
      if (result_.gone_error == 0)
        Report();
    }
    return Finish();
  }

 private:
  uint64_t WindowEnd() const { return window_first_ + held_; }

  // How many bytes that end the window the units still to be looked at need.
  uint64_t StillNeeded() const {
    const uint64_t looking_at = std::min(next_unit_, WindowEnd());
    const uint64_t needed_from =
        looking_at - std::min(looking_at - window_first_, kRecogniserLookBehind);
    return WindowEnd() - needed_from;
  }

  // Makes `block` the window: it follows the window with the bytes still needed put in front
  // of it, or lies past a skipped hole, when what the window holds is looked at to its end
  // and the window starts again at the data.
  void Join(const ReadAheadBlock& block) {
    if (block.follows) {
      const uint64_t first_sector = (block.first_byte - block.carried) / sector_size_;
      std::erase_if(bad_,
                    [first_sector](const UnreadableRange& r) { return r.last < first_sector; });
    } else {
      Examine(WindowEnd());
      next_unit_ = block.first_byte;
      bad_.clear();
    }
    window_ = block.data - block.carried;
    window_first_ = block.first_byte - block.carried;
    held_ = block.carried + block.length;
    bad_.insert(bad_.end(), block.bad.begin(), block.bad.end());
  }

  // Looks at every unit up to `until` with what the window holds.
  void Examine(uint64_t until) {
    const ScanWindow window({window_, held_}, window_first_, sector_size_, bad_);
    std::vector<ScannedStructure> found;
    for (; next_unit_ < until; next_unit_ += kUnitBytes) {
      // Every unit before `until` lies in the window, which starts at a unit boundary.
      if (!MayHoldStructure(window_ + (next_unit_ - window_first_)))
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
  const uint64_t end_;
  const uint8_t* window_ = nullptr;
  uint64_t window_first_;
  uint64_t held_ = 0;
  uint64_t next_unit_;
  uint64_t read_at_;
  std::vector<UnreadableRange> bad_;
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
