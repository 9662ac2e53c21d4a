// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace bootlens {

// A run of neighbouring sectors that failed to read with the same errno.
struct UnreadableRange {
  uint64_t first = 0;
  uint64_t last = 0;
  int error_number = 0;

  uint64_t Count() const { return last - first + 1; }
};

// The sectors of one disk that could not be read during a command, with the system's reason,
// and whether the disk itself went away. Every view asks it what it could not read, and the
// reader asks it first so that a sector that failed once is not read again. Shared between
// the copies of a disk context and safe to use from a worker thread.
class UnreadableSectors {
 public:
  // Past this many separate runs further failures are still counted but not remembered one by
  // one: a disk failing every other sector must not grow the list without bound.
  static constexpr size_t kMaxRanges = 65536;

  void Add(uint64_t lba, int error_number);

  // Sectors known unreadable before any read (a rescue map's unrescued runs), entered into a
  // ledger that holds none of them yet.
  void AddRun(uint64_t first, uint64_t last, int error_number);

  // The errno a sector failed with, or nullopt when it was never found unreadable.
  std::optional<int> ErrorAt(uint64_t lba) const;

  // The remembered runs that meet sectors [first, first + count), clipped to them.
  std::vector<UnreadableRange> RangesIn(uint64_t first, uint64_t count) const;
  std::vector<UnreadableRange> Ranges() const;

  // Every failed sector, also those past kMaxRanges.
  uint64_t SectorCount() const;
  bool Empty() const { return SectorCount() == 0; }

  // A read of the disk succeeded: an open that fails after one did means the disk went away.
  void NoteRead();
  bool EverRead() const;

  // The disk vanished (unplugged, its node removed): every later read fails at once with
  // this errno instead of asking a device that is no longer there.
  void MarkGone(int error_number, uint64_t at_lba);
  int GoneError() const;
  uint64_t GoneAt() const;

 private:
  mutable std::mutex mutex_;
  std::map<uint64_t, UnreadableRange> ranges_;  // by first sector; never touching or overlapping
  uint64_t sector_count_ = 0;
  bool ever_read_ = false;
  int gone_error_ = 0;
  uint64_t gone_at_ = 0;
};

}  // namespace bootlens
