// SPDX-License-Identifier: Apache-2.0
#include "scan/read_ahead.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace bootlens {
namespace {

constexpr uint64_t kPageBytes = 4096;
// One block being looked at and the rest being read ahead: few, as the kernel copies into
// memory that was written lately faster than into memory out of the caches.
constexpr size_t kSlots = 4;
// Looking at a block takes less time than reading the next, so the taker runs out of blocks
// again and again. Waking it costs the reader a system call, so a taker that ran out sleeps
// until this many blocks are ready, not one.
constexpr size_t kWakeBatch = 2;

uint64_t RoundUp(uint64_t value, uint64_t unit) {
  return (value + unit - 1) / unit * unit;
}

}  // namespace

ReadAhead::ReadAhead(const DiskContext& disk, uint64_t begin, uint64_t end, uint64_t block_bytes,
                     uint64_t room_before, uint64_t shortest_skipped_hole)
    : disk_(disk),
      begin_(begin),
      end_(end),
      block_bytes_(RoundUp(std::max<uint64_t>(block_bytes, kPageBytes), kPageBytes)),
      shortest_skipped_hole_(shortest_skipped_hole),
      room_before_(RoundUp(room_before, kPageBytes)),
      slots_(kSlots) {
  for (Slot& slot : slots_) {
    // Page-aligned, and read into at page offsets: the kernel copies into it at the speed of
    // memory then, where a buffer 16 bytes off a page boundary took it several times as long.
    slot.memory.reset(
        static_cast<uint8_t*>(std::aligned_alloc(kPageBytes, room_before_ + block_bytes_)));
    slot.block.data = slot.memory.get() + room_before_;
  }
  reader_ = std::thread([this] { ReadAll(); });
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  emptied_.notify_all();
  reader_.join();
}

ReadAheadBlock* ReadAhead::Next(uint64_t carry) {
  std::unique_lock lock(mutex_);
  // A block kept past a skipped hole goes back now.
  while (held_ > 1)
    GiveBackOldest();
  if (handed_last_) {
    if (held_ > 0)
      GiveBackOldest();
    return nullptr;
  }
  if (ready_ == 0) {
    taker_asleep_ = true;
    filled_.wait(lock, [this] { return ready_ >= kWakeBatch || last_read_; });
    taker_asleep_ = false;
  }
  ReadAheadBlock& block = slots_[next_to_hand_].block;
  next_to_hand_ = (next_to_hand_ + 1) % slots_.size();
  --ready_;
  ++held_;
  handed_last_ = block.last;
  if (held_ == 1)
    return &block;
  const ReadAheadBlock& before = slots_[(next_to_hand_ + slots_.size() - 2) % slots_.size()].block;
  if (block.first_byte != before.first_byte + before.length)
    return &block;  // past a hole: the caller still looks at the block before
  lock.unlock();
  block.follows = true;
  block.carried = std::min({carry, room_before_, before.carried + before.length});
  std::memcpy(block.data - block.carried, before.data + before.length - block.carried,
              block.carried);
  lock.lock();
  GiveBackOldest();
  return &block;
}

void ReadAhead::GiveBackOldest() {
  slots_[(next_to_hand_ + slots_.size() - held_) % slots_.size()].filled = false;
  --held_;
  emptied_.notify_one();
}

void ReadAhead::ReadAll() {
  std::unique_ptr<ReadSession> session;
  if (disk_.source != nullptr)
    session = disk_.OpenReadSession();
  uint64_t at = begin_;
  uint64_t data_end = begin_;
  for (size_t i = 0;; i = (i + 1) % slots_.size()) {
    Slot& slot = slots_[i];
    {
      std::unique_lock lock(mutex_);
      emptied_.wait(lock, [this, &slot] { return stop_ || !slot.filled; });
      if (stop_)
        return;
    }
    Fill(session.get(), slot.block, at, data_end);
    const bool last = slot.block.last;
    {
      std::lock_guard lock(mutex_);
      slot.filled = true;
      ++ready_;
      last_read_ = last;
      if (taker_asleep_ && (ready_ >= kWakeBatch || last))
        filled_.notify_one();
    }
    if (last)
      return;
  }
}

void ReadAhead::Fill(ReadSession* session, ReadAheadBlock& block, uint64_t& at,
                     uint64_t& data_end) {
  uint8_t* const data = block.data;
  block = ReadAheadBlock{};
  block.data = data;
  block.first_byte = at;
  block.reached = at;
  if (session == nullptr) {
    block.open_error = ENODEV;
    block.last = true;
    return;
  }
  const uint32_t sector_size = disk_.logical_sector_size;
  if (at < end_ && at >= data_end) {
    const DataRun run = disk_.source->NextData(at, end_);
    if (run.first >= run.end) {
      at = end_;  // only holes remain
    } else {
      const uint64_t first_data = run.first / sector_size * sector_size;
      if (first_data >= at + shortest_skipped_hole_)
        at = first_data;
      data_end = run.end;
    }
    block.first_byte = at;
    block.reached = at;
  }
  if (at >= end_) {
    block.last = true;
    return;
  }
  const uint64_t length = std::min(block_bytes_, end_ - at);
  const uint64_t lba = at / sector_size;
  const RawReadResult read = disk_.ReadSectors(*session, lba, std::span<uint8_t>(data, length));
  uint64_t usable = length;
  if (read.error_number != 0) {
    if (disk_.unreadable->GoneError() != 0) {
      block.gone_error = disk_.unreadable->GoneError();
      block.gone_at = disk_.unreadable->GoneAt();
      usable = read.bytes_read / sector_size * sector_size;
      block.last = true;
    } else if (read.open_failed) {
      block.open_error = read.error_number;
      usable = 0;
      block.last = true;
    } else if (read.source_ended) {
      block.ended_early = true;
      usable = read.bytes_read / sector_size * sector_size;
      block.last = true;
    } else {
      block.bad = disk_.unreadable->RangesIn(lba, length / sector_size);
    }
  }
  block.length = usable;
  at += usable;
  block.reached = at;
  if (at >= end_)
    block.last = true;
}

}  // namespace bootlens
