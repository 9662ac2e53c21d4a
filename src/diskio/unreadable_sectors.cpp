// SPDX-License-Identifier: Apache-2.0
#include "diskio/unreadable_sectors.h"

#include <algorithm>
#include <iterator>

namespace bootlens {

void UnreadableSectors::Add(uint64_t lba, int error_number) {
  std::lock_guard lock(mutex_);
  // The run at or before lba, if any.
  auto after = ranges_.upper_bound(lba);
  if (after != ranges_.begin()) {
    auto before = std::prev(after);
    if (lba <= before->second.last)
      return;  // already known
    if (before->second.last + 1 == lba && before->second.error_number == error_number) {
      before->second.last = lba;
      ++sector_count_;
      if (after != ranges_.end() && after->first == lba + 1 &&
          after->second.error_number == error_number) {
        before->second.last = after->second.last;
        ranges_.erase(after);
      }
      return;
    }
  }
  ++sector_count_;
  if (after != ranges_.end() && after->first == lba + 1 &&
      after->second.error_number == error_number) {
    UnreadableRange joined = after->second;
    joined.first = lba;
    ranges_.erase(after);
    ranges_.emplace(lba, joined);
    return;
  }
  if (ranges_.size() < kMaxRanges)
    ranges_.emplace(lba, UnreadableRange{lba, lba, error_number});
}

void UnreadableSectors::AddRun(uint64_t first, uint64_t last, int error_number) {
  if (last < first)
    return;
  std::lock_guard lock(mutex_);
  sector_count_ += last - first + 1;
  if (ranges_.size() < kMaxRanges)
    ranges_.emplace(first, UnreadableRange{first, last, error_number});
}

std::optional<int> UnreadableSectors::ErrorAt(uint64_t lba) const {
  std::lock_guard lock(mutex_);
  auto after = ranges_.upper_bound(lba);
  if (after == ranges_.begin())
    return std::nullopt;
  const UnreadableRange& run = std::prev(after)->second;
  if (lba > run.last)
    return std::nullopt;
  return run.error_number;
}

std::vector<UnreadableRange> UnreadableSectors::RangesIn(uint64_t first, uint64_t count) const {
  std::vector<UnreadableRange> result;
  if (count == 0)
    return result;
  const uint64_t last = first + std::min(count - 1, UINT64_MAX - first);
  std::lock_guard lock(mutex_);
  auto it = ranges_.upper_bound(first);
  if (it != ranges_.begin())
    it = std::prev(it);
  for (; it != ranges_.end() && it->first <= last; ++it) {
    const UnreadableRange& run = it->second;
    if (run.last < first)
      continue;
    result.push_back({std::max(run.first, first), std::min(run.last, last), run.error_number});
  }
  return result;
}

std::vector<UnreadableRange> UnreadableSectors::Ranges() const {
  std::lock_guard lock(mutex_);
  std::vector<UnreadableRange> result;
  result.reserve(ranges_.size());
  for (const auto& [first, run] : ranges_)
    result.push_back(run);
  return result;
}

uint64_t UnreadableSectors::SectorCount() const {
  std::lock_guard lock(mutex_);
  return sector_count_;
}

void UnreadableSectors::NoteRead() {
  std::lock_guard lock(mutex_);
  ever_read_ = true;
}

bool UnreadableSectors::EverRead() const {
  std::lock_guard lock(mutex_);
  return ever_read_;
}

void UnreadableSectors::MarkGone(int error_number, uint64_t at_lba) {
  std::lock_guard lock(mutex_);
  if (gone_error_ != 0)
    return;
  gone_error_ = error_number;
  gone_at_ = at_lba;
}

int UnreadableSectors::GoneError() const {
  std::lock_guard lock(mutex_);
  return gone_error_;
}

uint64_t UnreadableSectors::GoneAt() const {
  std::lock_guard lock(mutex_);
  return gone_at_;
}

}  // namespace bootlens
