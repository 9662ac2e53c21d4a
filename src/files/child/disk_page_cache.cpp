// SPDX-License-Identifier: Apache-2.0
#include "files/child/disk_page_cache.h"

#include <algorithm>
#include <cstring>

namespace bootlens {

// Serves byte ranges of a disk from a bounded number of page slots in one arena. Read first brings
// in the pages that are missing, run by run through FetchRun and Keep, then copies the range out
// of the slots. held_, slots_ and uses_ describe the same slots and must change together, as they
// do in Keep.
DiskPageCache::DiskPageCache(uint64_t disk_bytes, size_t max_pages)
    : disk_bytes_(disk_bytes), max_pages_(max_pages) {}

std::optional<size_t> DiskPageCache::Find(uint64_t page) {
  const auto found = held_.find(page);
  if (found == held_.end())
    return std::nullopt;
  // Splicing moves the list node without invalidating iterators, so the slot's stored `use` stays
  // good.
  uses_.splice(uses_.begin(), uses_, slots_[found->second].use);
  return found->second;
}

// `page` must not be held yet: a duplicate would occupy two slots.
void DiskPageCache::Keep(uint64_t page, const uint8_t* bytes) {
  size_t slot = slots_.size();
  if (slot < max_pages_) {
    slots_.push_back({});
  } else {
    // When full, the least recently used slot is taken over; its old page leaves held_ before the
    // slot is given the new one.
    slot = uses_.back();
    uses_.pop_back();
    held_.erase(slots_[slot].page);
  }
  uses_.push_front(slot);
  slots_[slot] = {page, uses_.begin()};
  held_[page] = slot;
  // The disk's last page may be short: the rest of its slot is never copied out.
  const uint64_t offset = page * kPageBytes;
  std::memcpy(SlotBytes(slot), bytes, std::min(kPageBytes, disk_bytes_ - offset));
}

bool DiskPageCache::FetchRun(uint64_t first, uint64_t end, const PageFetch& fetch) {
  const uint64_t offset = first * kPageBytes;
  run_.resize(std::min(end * kPageBytes, disk_bytes_) - offset);
  if (!fetch(offset, run_))
    return false;
  for (uint64_t page = first; page < end; ++page)
    Keep(page, run_.data() + (page - first) * kPageBytes);
  return true;
}

bool DiskPageCache::Read(uint64_t offset, std::span<uint8_t> destination, const PageFetch& fetch) {
  // The offset is compared first, so the subtraction cannot wrap.
  if (destination.empty() || offset > disk_bytes_ || destination.size() > disk_bytes_ - offset)
    return false;
  const uint64_t first = offset / kPageBytes;
  const uint64_t end = (offset + destination.size() - 1) / kPageBytes + 1;
  // Every page of the range must stay while the runs not held are read.
  if (end - first > max_pages_ / 2)
    return false;
  if (!arena_)
    arena_ = std::make_unique_for_overwrite<uint8_t[]>(max_pages_ * kPageBytes);
  for (uint64_t page = first; page < end;) {
    if (Find(page)) {
      ++page;
      continue;
    }
    uint64_t run_end = page + 1;
    while (run_end < end && held_.count(run_end) == 0)
      ++run_end;
    if (!FetchRun(page, run_end, fetch))
      return false;
    page = run_end;
  }
  uint64_t done = 0;
  for (uint64_t page = first; page < end; ++page) {
    const std::optional<size_t> slot = Find(page);
    if (!slot)
      return false;
    // For 200 bytes at offset 4000, page 0 gives 96 bytes starting at 4000, then page 1 gives 104
    // starting at 0.
    const uint64_t within = offset + done - page * kPageBytes;
    const uint64_t length = std::min<uint64_t>(
        std::min(kPageBytes, disk_bytes_ - page * kPageBytes) - within, destination.size() - done);
    std::memcpy(destination.data() + done, SlotBytes(*slot) + within, length);
    done += length;
  }
  return true;
}

}  // namespace bootlens
