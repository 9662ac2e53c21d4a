// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "diskio/disk_context.h"
#include "diskio/unreadable_sectors.h"

namespace bootlens {

// One block of the disk as the read-ahead hands it over: `length` bytes at `data`, with the
// `carried` bytes that end the block before it (when it follows that one on the disk) in
// front of them, so that both can be looked at as one run of bytes.
struct ReadAheadBlock {
  uint64_t first_byte = 0;  // disk offset of data[0]
  uint8_t* data = nullptr;
  uint64_t carried = 0;
  bool follows = false;              // it continues the block handed over before it
  uint64_t length = 0;               // bytes read, whole sectors
  std::vector<UnreadableRange> bad;  // the sectors of it that could not be read
  // The last block: nothing follows it. `reached` is how far the reading got: past holes
  // that hold no more data it is the range's end.
  bool last = false;
  uint64_t reached = 0;
  int open_error = 0;  // the disk could not be opened (length is 0)
  int gone_error = 0;  // the disk went away in this block
  uint64_t gone_at = 0;
  bool ended_early = false;  // the disk ended in this block, before its reported size
};

// Reads bytes [begin, end) of a disk in order, in blocks, on a thread of its own a few blocks
// ahead of the one who looks at them, so that looking at one block costs no time beside
// reading the next. Holes of a sparse image of at least `shortest_skipped_hole` bytes are not
// read: the next block then starts past the hole. Bad sectors cost only themselves (the disk
// context's salvaging read); a failed open, a disk that goes away or ends early makes that
// block the last.
class ReadAhead {
 public:
  ReadAhead(const DiskContext& disk, uint64_t begin, uint64_t end, uint64_t block_bytes,
            uint64_t room_before, uint64_t shortest_skipped_hole);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next block, waiting for it, or nullptr once the last was handed over. When it follows
  // the block handed over before, up to `carry` bytes (at most `room_before`) that end that
  // one are put in front of it and that one goes back to the reader. After a skipped hole it
  // stays until the next call, so that the caller can finish looking at it.
  ReadAheadBlock* Next(uint64_t carry);

 private:
  struct Slot {
    std::unique_ptr<uint8_t, decltype(&std::free)> memory{nullptr, &std::free};
    ReadAheadBlock block;
    bool filled = false;
  };

  void ReadAll();
  void GiveBackOldest();  // with the mutex held
  void Fill(ReadSession* session, ReadAheadBlock& block, uint64_t& at, uint64_t& data_end);

  const DiskContext& disk_;
  const uint64_t begin_;
  const uint64_t end_;
  const uint64_t block_bytes_;
  const uint64_t shortest_skipped_hole_;
  const uint64_t room_before_;
  std::vector<Slot> slots_;
  size_t next_to_hand_ = 0;
  bool handed_last_ = false;
  size_t held_ = 0;  // blocks out with the caller

  std::mutex mutex_;
  std::condition_variable filled_;
  std::condition_variable emptied_;
  bool stop_ = false;
  size_t ready_ = 0;           // blocks read and not yet handed over
  bool last_read_ = false;     // the last block is among them
  bool taker_asleep_ = false;  // waiting for blocks
  std::thread reader_;
};

}  // namespace bootlens
