// SPDX-License-Identifier: Apache-2.0
#include "partitions/extended_chain_walk.h"

#include <unordered_set>

#include "diskio/little_endian.h"

namespace bootlens {

// Follows a chain of extended boot records from sector to sector and keeps each one it accepts.
// The overload taking a plain count forwards to the one taking bounds, with the signature check
// off. Each turn of the loop tests the limit and the visited set before it reads, then stores the
// record and lets its second entry pick the next sector.
ExtendedChain WalkExtendedChain(const DiskContext& disk, uint64_t base, uint64_t size,
                                size_t max_records) {
  return WalkExtendedChain(disk, base, size, ChainWalkBounds{max_records, false});
}

ExtendedChain WalkExtendedChain(const DiskContext& disk, uint64_t base, uint64_t size,
                                const ChainWalkBounds& bounds) {
  ExtendedChain chain;
  chain.base = base;
  chain.end = base + size;
  std::unordered_set<uint64_t> visited;
  uint64_t position = base;
  SectorBuffer sector{};
  // One open for the whole chain: a hostile one runs to thousands of records.
  const std::unique_ptr<ReadSession> session = disk.OpenReadSession();
  while (true) {
    // Tested before the read, so a bound of 0 reads nothing.
    if (chain.records.size() >= bounds.max_records) {
      chain.stop = ChainStop::kLimit;
      break;
    }
    if (!visited.insert(position).second) {
      chain.stop = ChainStop::kLoop;
      break;
    }
    const RawReadResult read = disk.ReadSectors(*session, position, sector);
    if (read.error_number != 0) {
      chain.stop = ChainStop::kReadError;
      chain.read_failure = read;
      chain.disk_gone = disk.unreadable->GoneError() != 0;
      break;
    }
    const uint16_t signature = ReadLe16(sector.data() + 510);
    if (bounds.stop_at_unsigned && signature != 0xAA55) {
      chain.stop = ChainStop::kNoSignature;
      break;
    }
    const PartitionEntries entries = GetPartitionEntries(sector);
    chain.records.push_back(ExtendedBootRecord{position, entries[0], entries[1], signature});
    const TPartitionEntry& link = entries[1];
    // Links count from the chain's base, not from the current record: with base 2048 and a link
    // start of 5000 the next record is at sector 7048.
    position = base + link.dLbaStart();
    if (link.dLbaSize() == 0) {
      chain.stop = ChainStop::kLastRecord;
      break;
    }
    if (position >= chain.end) {
      chain.stop = ChainStop::kLinkOutside;
      break;
    }
  }
  chain.stop_position = position;
  return chain;
}

}  // namespace bootlens
