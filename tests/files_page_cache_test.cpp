// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <set>
#include <utility>
#include <vector>

#include "files/child/disk_page_cache.h"

namespace bootlens {
namespace {

constexpr uint64_t kPage = DiskPageCache::kPageBytes;

// A disk of numbered bytes that counts the fetches asked of it; `bad` is a byte no fetch can
// read.
struct CountingDisk {
  explicit CountingDisk(uint64_t size) : bytes(size) {
    for (uint64_t i = 0; i < size; ++i)
      bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  }
  DiskPageCache::PageFetch Fetch() {
    return [this](uint64_t offset, std::span<uint8_t> pages) {
      fetches.emplace_back(offset, pages.size());
      if (bad >= offset && bad < offset + pages.size())
        return false;
      std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                bytes.begin() + static_cast<std::ptrdiff_t>(offset + pages.size()), pages.begin());
      return true;
    };
  }
  std::vector<uint8_t> Expected(uint64_t offset, size_t size) const {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(offset),
            bytes.begin() + static_cast<std::ptrdiff_t>(offset + size)};
  }
  std::vector<uint8_t> bytes;
  std::vector<std::pair<uint64_t, size_t>> fetches;
  uint64_t bad = UINT64_MAX;
};

// A disk whose size is no multiple of the page: its last page is short.
constexpr uint64_t kDiskBytes = 40 * kPage + 1536;

TEST(DiskPageCache, ReadsWhatTheDiskHoldsAndFetchesEachPageOnce) {
  CountingDisk disk(kDiskBytes);
  DiskPageCache cache(kDiskBytes, 64);
  struct Case {
    uint64_t offset;
    size_t size;
    std::vector<std::pair<uint64_t, size_t>> fetched;  // what this read had to fetch
  } cases[] = {
      {512, 1024, {{0, kPage}}},                                       // inside one page
      {3 * kPage - 512, 65536, {{2 * kPage, 17 * kPage}}},             // a run of pages, unaligned
      {0, 4 * kPage, {{kPage, kPage}}},                                // only the page not yet held
      {5 * kPage, 8 * kPage, {}},                                      // all held
      {39 * kPage + 100, kPage + 1000, {{39 * kPage, kPage + 1536}}},  // up to the short end
      {kDiskBytes - 1, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    disk.fetches.clear();
    std::vector<uint8_t> read(c.size);
    ASSERT_TRUE(cache.Read(c.offset, read, disk.Fetch()));
    EXPECT_EQ(read, disk.Expected(c.offset, c.size));
    EXPECT_EQ(disk.fetches, c.fetched);
  }
  // Past the end: refused without a fetch, for the caller to read and fail.
  disk.fetches.clear();
  std::vector<uint8_t> past(2);
  EXPECT_FALSE(cache.Read(kDiskBytes - 1, past, disk.Fetch()));
  EXPECT_TRUE(disk.fetches.empty());
}

TEST(DiskPageCache, AFailedFetchKeepsNothingAndIsAskedAgain) {
  CountingDisk disk(kDiskBytes);
  disk.bad = 6 * kPage + 10;
  DiskPageCache cache(kDiskBytes, 64);
  std::vector<uint8_t> read(3 * kPage);
  EXPECT_FALSE(cache.Read(5 * kPage, read, disk.Fetch()));
  disk.bad = UINT64_MAX;  // read again, and now it works (a retried sector)
  disk.fetches.clear();
  ASSERT_TRUE(cache.Read(5 * kPage, read, disk.Fetch()));
  EXPECT_EQ(read, disk.Expected(5 * kPage, 3 * kPage));
  EXPECT_EQ(disk.fetches, (std::vector<std::pair<uint64_t, size_t>>{{5 * kPage, 3 * kPage}}));
}

TEST(DiskPageCache, TheLeastRecentlyUsedPagesGoFirst) {
  CountingDisk disk(kDiskBytes);
  DiskPageCache cache(kDiskBytes, 8);
  std::vector<uint8_t> page(kPage);
  for (uint64_t p : {0, 1, 2, 3, 4, 5, 6, 7, 0, 8, 9})  // 0 used again before 8 and 9 come
    ASSERT_TRUE(cache.Read(p * kPage, page, disk.Fetch()));
  disk.fetches.clear();
  for (uint64_t p : {0, 4, 5, 6, 7, 8, 9}) {
    ASSERT_TRUE(cache.Read(p * kPage, page, disk.Fetch()));
    EXPECT_EQ(page, disk.Expected(p * kPage, kPage));
  }
  EXPECT_TRUE(disk.fetches.empty());
  ASSERT_TRUE(cache.Read(kPage, page, disk.Fetch()));  // 1 went first
  EXPECT_EQ(disk.fetches.size(), 1u);
  // A range wider than half the cache is left to the caller.
  std::vector<uint8_t> wide(5 * kPage);
  EXPECT_FALSE(cache.Read(0, wide, disk.Fetch()));
}

}  // namespace
}  // namespace bootlens
