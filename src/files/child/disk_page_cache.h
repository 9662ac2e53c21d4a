// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace bootlens {

// Aligned pieces of the disk the file-system library read, the most recently used kept up to a
// bound. The library's own cache is 2 MiB; a large directory walked entry by entry makes it
// read the same directory and inode blocks again and again, and every read of the child is a
// round trip to its parent.
class DiskPageCache {
 public:
  // Small pages: when the pages a walk needs do not all fit, a request that misses reads little
  // more than it asked for.
  static constexpr uint64_t kPageBytes = 4096;

  // Reads whole pages from a page boundary: true when every byte of them came.
  using PageFetch = std::function<bool(uint64_t offset, std::span<uint8_t> pages)>;

  DiskPageCache(uint64_t disk_bytes, size_t max_pages);

  // Copies [offset, offset + size) from the pages it spans, reading each run of pages not held
  // with one `fetch`. False, with nothing kept of a run that failed, when the pages cannot be
  // read whole or the range passes the disk's end: the caller then reads the range itself.
  bool Read(uint64_t offset, std::span<uint8_t> destination, const PageFetch& fetch);

 private:
  struct Slot {
    uint64_t page;
    std::list<size_t>::iterator use;
  };
  uint8_t* SlotBytes(size_t slot) { return arena_.get() + slot * kPageBytes; }
  // The slot holding `page`, now the most recently used; none when it is not held.
  std::optional<size_t> Find(uint64_t page);
  bool FetchRun(uint64_t first, uint64_t end, const PageFetch& fetch);
  void Keep(uint64_t page, const uint8_t* bytes);

  uint64_t disk_bytes_;
  size_t max_pages_;
  std::unique_ptr<uint8_t[]> arena_;  // max_pages_ slots, allocated at the first read
  std::vector<Slot> slots_;
  std::unordered_map<uint64_t, size_t> held_;  // page index to slot
  std::list<size_t> uses_;                     // slots, the most recently used first
  std::vector<uint8_t> run_;                   // the pages a fetch reads
};

}  // namespace bootlens
