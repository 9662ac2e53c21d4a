// SPDX-License-Identifier: Apache-2.0
// Progress and cancel of the search, through the observer the window and the report use.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/disk_search.h"
#include "sample_disks.h"
#include "scan/search_disk.h"
#include "test_support.h"

namespace bootlens {
namespace {

// Checks what a disk search tells its observer, how it stops when asked, how a background search
// delivers its result and how progress is put into words. The searches run over a scripted disk
// with one volume in its first block and one in its last, so the number of finds shows how far a
// search got.
constexpr uint64_t kSectors = 32768;  // 16 MiB: four blocks of 4 MiB

ScanOptions FourBlocks() {
  ScanOptions options;
  options.block_bytes = 4 << 20;
  return options;
}

// Records each report and asks to stop after `stop_after` of them.
class RecordingObserver : public ScanObserver {
 public:
  explicit RecordingObserver(size_t stop_after) : stop_after_(stop_after) {}
  void Progress(const ScanProgress& progress) override { reports.push_back(progress); }
  // Cancelling depends on the reports already received: 1 stops after the first block, SIZE_MAX is
  // out of reach, and 0 would ask to stop from the outset.
  bool Cancelled() const override { return reports.size() >= stop_after_; }
  std::vector<ScanProgress> reports;

 private:
  size_t stop_after_;
};

test::DiskBytes DiskWithVolumes() {
  test::DiskBytes disk(kSectors);
  disk.PutSector(2048, test::Fat16BootSector(2048, 1024));
  // Sector 28672 lies in the fourth block, 24576 to 32767, so a search stopped after the first
  // block misses this volume.
  disk.PutSector(kSectors - 4096, test::Fat16BootSector(kSectors - 4096, 1024));
  return disk;
}

TEST(ScanProgress, ReportsEachBlockAndStopsWhenCancelled) {
  const DiskContext disk = test::ContextOf(test::ScriptedDrive(DiskWithVolumes()));
  RecordingObserver whole(SIZE_MAX);
  const ScanResult complete = SearchDisk(disk, FourBlocks(), &whole);
  ASSERT_EQ(whole.reports.size(), 4u);
  for (size_t i = 0; i < whole.reports.size(); ++i) {
    EXPECT_EQ(whole.reports[i].total_sectors, kSectors);
    // Each report includes the block just finished: 8192, 16384, 24576, then 32768 sectors.
    EXPECT_EQ(whole.reports[i].done_sectors, (i + 1) * kSectors / 4);
  }
  EXPECT_DOUBLE_EQ(whole.reports.back().Fraction(), 1.0);
  EXPECT_EQ(complete.found.size(), 2u);
  EXPECT_FALSE(complete.cancelled);

  RecordingObserver one_block(1);
  const ScanResult cancelled = SearchDisk(disk, FourBlocks(), &one_block);
  EXPECT_TRUE(cancelled.cancelled);
  EXPECT_EQ(cancelled.scanned_sectors, kSectors / 4);
  ASSERT_EQ(cancelled.found.size(), 1u);
  EXPECT_EQ(cancelled.found[0].start, 2048u);
}

// The window's search runs on its own thread and hands its result over once.
TEST(ScanProgress, WindowSearchHandsItsResultOverOnce) {
  const DiskContext disk = test::ContextOf(test::ScriptedDrive(DiskWithVolumes()));
  DiskSearch search;
  ASSERT_TRUE(search.Start(disk, ScanOptions{}));
  // The deadline turns a hung search into a failed assertion below instead of an endless wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (search.Running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_FALSE(search.Running());
  std::optional<ScanResult> result = search.TakeResult();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->found.size(), 2u);
  // Taking the result leaves the final progress readable.
  EXPECT_DOUBLE_EQ(search.Progress().Fraction(), 1.0);
  EXPECT_FALSE(search.TakeResult());
}

TEST(ScanProgress, ProgressText) {
  ScanProgress p;
  p.done_sectors = 420;
  p.total_sectors = 1000;
  // At 512 bytes a sector, 2048 sectors make 1 MiB.
  p.sectors_per_second = 2048 * 100;  // 100 MiB/s
  p.seconds_left = 125;
  EXPECT_EQ(SearchProgressText(p, 512), "42 %, 100 MiB/s, 2 min 5 s left");
}

}  // namespace
}  // namespace bootlens
