// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "diskio/disk_context.h"
#include "partitions/partition_entry.h"

namespace bootlens {

// One extended boot record as the walk found it.
struct ExtendedBootRecord {
  uint64_t position = 0;    // absolute sector of the record
  TPartitionEntry logical;  // entry 1: the logical partition, its start relative to `position`
  TPartitionEntry link;     // entry 2: the next record, its start relative to the chain's base
  uint16_t signature = 0;   // offset 510, little-endian

  uint64_t LogicalStart() const { return position + logical.dLbaStart(); }
};

// Why a walk ended.
enum class ChainStop {
  kLastRecord,   // a link of size 0
  kLinkOutside,  // a link at or past the end of the extended partition
  kLoop,         // a link back to a record already read
  kLimit,        // the caller's bound on the number of records
  kReadError,    // a record could not be read
  kNoSignature,  // a record without the 55h AAh signature, when the caller asks to stop there
};

// The records of one extended partition in chain order, and why the walk ended there.
struct ExtendedChain {
  uint64_t base = 0;  // first sector of the extended partition
  uint64_t end = 0;   // first sector after it
  std::vector<ExtendedBootRecord> records;
  ChainStop stop = ChainStop::kLastRecord;
  uint64_t stop_position = 0;  // the record not read: the repeated, failed or over-limit one
  RawReadResult read_failure;  // with kReadError
  bool disk_gone = false;      // with kReadError: the disk went away, the record was never read
};

// How far a walk may go.
struct ChainWalkBounds {
  size_t max_records = 0;
  // Stop at a record without the signature, as the kernel does: its links cannot be trusted.
  bool stop_at_unsigned = false;
};

// Walks the chain of the extended partition that starts at `base` and spans `size` sectors,
// reading each record through `disk`. Always ends: at a link of size 0, at a link outside the
// extended partition, at a record already read, at a read failure, or once `max_records`
// records are read and the chain goes on. What was read is kept.
ExtendedChain WalkExtendedChain(const DiskContext& disk, uint64_t base, uint64_t size,
                                size_t max_records);

// The same walk within `bounds`; with stop_at_unsigned, a record without the signature is not
// kept and ends the walk (kNoSignature, its sector the stop position).
ExtendedChain WalkExtendedChain(const DiskContext& disk, uint64_t base, uint64_t size,
                                const ChainWalkBounds& bounds);

}  // namespace bootlens
