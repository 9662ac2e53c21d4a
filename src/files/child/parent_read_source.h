// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "diskio/drive_source.h"
#include "files/child/parent_channel.h"
#include "files/child_job.h"

namespace bootlens {

// The disk as the child reads it: every read asks the parent, which answers from its own
// source. The child never opens the disk, so its file-system library sees exactly what the
// parent's reading layer delivers (containers, rescue maps, failing sectors).
class ParentReadSource : public DriveSource {
 public:
  ParentReadSource(ParentChannel& channel, const ChildJob& job);

  std::string Location() const override { return location_; }
  DriveKind Kind() const override { return kind_; }
  RawReadResult ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) const override;
  std::unique_ptr<ReadSession> OpenUncachedSession(uint32_t sector_size) const override;
  bool Vanished() const override { return vanished_; }
  int CheckOpen() const override { return 0; }
  SizeResult QuerySize() const override { return {0, size_bytes_}; }

  // One request and its answer; `uncached` asks for the parent's uncached reads.
  RawReadResult Read(uint64_t byte_offset, std::span<uint8_t> destination, bool uncached) const;

 private:
  ParentChannel& channel_;
  std::string location_;
  DriveKind kind_;
  uint64_t size_bytes_;
  mutable bool vanished_ = false;
};

// The child's context of the disk: the job's sizes, reads through the parent, and a ledger
// that starts with what the parent's already holds.
DiskContext ParentServedDisk(ParentChannel& channel, const ChildJob& job,
                             const std::vector<UnreadableRange>& known);

}  // namespace bootlens
