// SPDX-License-Identifier: Apache-2.0
#include "files/child_results.h"

#include "files/file_stream.h"

namespace bootlens {

std::string OpenFailureText(const DiskContext& disk, uint64_t start_lba, const std::string& why) {
  return disk.location + ": no file system opened at sector " + std::to_string(start_lba) + ": " +
         why;
}

void MergeUnreadable(const DiskContext& disk, std::span<const uint8_t> payload) {
  PayloadReader in(payload);
  const uint64_t first = in.U64();
  const uint64_t last = in.U64();
  const int error_number = static_cast<int>(in.U32());
  // A child names at most the sectors of one read of its own.
  if (in.failed() || last < first || last - first >= (1u << 20))
    return;
  for (uint64_t lba = first; lba <= last; ++lba)
    disk.unreadable->Add(lba, error_number);
}

}  // namespace bootlens
