// SPDX-License-Identifier: Apache-2.0
#include "diskio/container_allocation.h"

#include <sys/stat.h>

#include <algorithm>

#include "diskio/posix_read.h"
#include "oscommon/unique_fd.h"

namespace bootlens {

// Chooses the allocation-table parser for a container's format and holds the helpers for lists of
// disk runs. ReadContainerAllocation opens the path, accepts only a regular file and a bounded
// disk size, then hands the descriptor to one parser. The lists hold half-open runs in ascending
// order: AppendRun extends them at the end, NextAllocated relies on that order for its binary
// search, and Overlaps asks NextAllocated whether a non-empty run remains.
std::optional<ContainerAllocation> ReadContainerAllocation(ContainerFormat format,
                                                           const std::string& path,
                                                           uint64_t disk_size) {
  UniqueFd fd = UniqueFd::OpenReadOnly(path);
  struct stat st {};
  if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
    return std::nullopt;
  const auto file_size = static_cast<uint64_t>(st.st_size);
  // Far past any disk: the parsers' sums of sizes and offsets then cannot wrap.
  if (disk_size > (uint64_t{1} << 62))
    return std::nullopt;
  switch (format) {
    case ContainerFormat::kQcow2:
      return Qcow2Allocation(fd.get(), file_size, disk_size);
    case ContainerFormat::kVhd:
      return VhdAllocation(fd.get(), file_size, disk_size);
    case ContainerFormat::kVmdk:
      return VmdkAllocation(fd.get(), file_size, disk_size);
    case ContainerFormat::kVhdx:
      return VhdxAllocation(fd.get(), file_size, disk_size);
    case ContainerFormat::kEwf:  // EWF keeps every chunk, written or not
    case ContainerFormat::kNone:
      break;
  }
  return std::nullopt;
}

// With runs [0, 100) and [200, 300), offset 150 and end 250 give [200, 250); a miss gives the
// empty run at end.
DataRun NextAllocated(const std::vector<DataRun>& runs, uint64_t byte_offset, uint64_t end) {
  if (byte_offset >= end)
    return {end, end};
  // The first run that ends past the offset.
  const auto it = std::upper_bound(runs.begin(), runs.end(), byte_offset,
                                   [](uint64_t at, const DataRun& run) { return at < run.end; });
  if (it == runs.end() || it->first >= end)
    return {end, end};
  return {std::max(it->first, byte_offset), std::min(it->end, end)};
}

bool ReadExactlyAt(int fd, uint64_t offset, std::span<uint8_t> destination) {
  return ReadFullyAt(fd, offset, destination).error_number == 0;
}

bool Overlaps(const std::vector<DataRun>& runs, uint64_t first, uint64_t end) {
  const DataRun next = NextAllocated(runs, first, end);
  return next.first < next.end;
}

void AppendRun(std::vector<DataRun>& runs, uint64_t first, uint64_t end, uint64_t join_within) {
  if (first >= end)
    return;
  // The clamp keeps a small first from wrapping below zero. With join_within 10, a last run ending
  // at 95 absorbs one starting at 100.
  if (!runs.empty() && runs.back().end >= first - std::min(first, join_within)) {
    // The maximum keeps the longer end when the new run lies inside the last.
    runs.back().end = std::max(runs.back().end, end);
    return;
  }
  runs.push_back({first, end});
}

}  // namespace bootlens
