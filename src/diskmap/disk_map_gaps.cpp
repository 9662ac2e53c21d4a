// SPDX-License-Identifier: Apache-2.0
#include "diskmap/disk_map_gaps.h"

#include <algorithm>
#include <utility>

namespace bootlens {
namespace {

using Extent = std::pair<uint64_t, uint64_t>;  // first and last sector

// The runs of [first, last] that no extent covers, of `min_sectors` or more.
void AddFreeRuns(std::vector<Extent> taken, uint64_t first, uint64_t last, uint64_t min_sectors,
                 bool inside_extended, std::vector<MapGap>& gaps) {
  // Sorting by first sector lets one sweep find the holes, so overlapping, nested or duplicate
  // extents need no merging first. With 34 to 100 usable and 40-50 and 45-60 taken, it offers
  // 34-39 and then 61-100.
  std::sort(taken.begin(), taken.end());
  uint64_t next = first;  // the first sector not yet known to be taken
  auto add = [&](uint64_t start, uint64_t end) {
    // Both ends are inclusive, hence the + 1. The order test comes first because end - start would
    // wrap around in unsigned arithmetic.
    if (end >= start && end - start + 1 >= min_sectors)
      gaps.push_back({start, end - start + 1, inside_extended});
  };
  for (const auto& [start, end] : taken) {
    // An extent that ends before `next` lies inside what is already covered, and one that begins
    // after `last` is outside the range; neither may move `next`.
    if (end < next || start > last)
      continue;
    if (start > next)
      add(next, start - 1);
    // Returning here also means that end is below `last` at the next step, so end + 1 cannot
    // overflow.
    if (end >= last)
      return;
    next = std::max(next, end + 1);
  }
  add(next, last);
}

// The sectors partitions may use: the GPT's usable range, or all but sector 0 of an MBR.
std::optional<Extent> UsableSectors(const DiskMap& map) {
  // Needs a sector_count above 0, or this wraps to the largest value; both callers return early
  // for 0.
  const uint64_t last = map.sector_count - 1;
  switch (map.table_kind) {
    case TableKind::kGpt:
    case TableKind::kHybrid: {
      const GptCopy* copy = map.gpt ? map.gpt->Chosen() : nullptr;
      if (copy == nullptr)
        return std::nullopt;
      const GptHeader& header = *copy->header;
      // A header whose range is reversed or begins past the disk gives no usable sectors, so no
      // gaps are reported.
      if (header.first_usable_lba > header.last_usable_lba || header.first_usable_lba > last)
        return std::nullopt;
      // The header's last sector is clipped to the disk: if it says 2047966 and the disk has
      // 1000000 sectors, the range ends at 999999.
      return Extent{header.first_usable_lba, std::min(header.last_usable_lba, last)};
    }
    case TableKind::kMbr:
      // A disk of a single sector has no room behind its MBR.
      return last >= 1 ? std::optional(Extent{1, last}) : std::nullopt;
    case TableKind::kBlank:
      return Extent{0, last};
    case TableKind::kBootRecord:
    case TableKind::kUnknown:
      break;
  }
  return std::nullopt;
}

// The chain the map walked for the extended partition `extended`; nullptr when none.
const ChainSummary* ChainOf(const DiskMap& map, const MapPartition& extended) {
  for (const ChainSummary& chain : map.chains) {
    if (chain.slot == extended.number)
      return &chain;
  }
  return nullptr;
}

// The runs of each extended partition that no record or logical partition takes, of
// `min_sectors` or more; `cut` picks the partitions whose chain was (or was not) cut.
void AddInsideRuns(const DiskMap& map, const Extent& usable, uint64_t min_sectors, bool cut,
                   std::vector<MapGap>& runs) {
  for (const MapPartition& extended : map.partitions) {
    if (extended.scheme != PartitionScheme::kExtended || extended.size == 0 ||
        extended.start > usable.second)
      continue;
    const ChainSummary* chain = ChainOf(map, extended);
    // An extended partition without a chain counts as not cut. So when `cut` is true, `chain` is
    // not null past this test, which the use of stop_position below relies on.
    if ((chain != nullptr && chain->Cut()) != cut)
      continue;
    std::vector<Extent> inside;
    for (const MapPartition& p : map.partitions) {
      // A logical partition belongs to the extended partition that holds its boot record, wherever
      // its own data lies.
      if (p.scheme != PartitionScheme::kLogical || p.table_sector < extended.start ||
          p.table_sector > extended.End())
        continue;
      // The boot record takes one sector of its own, even when the entry it describes is empty.
      inside.emplace_back(p.table_sector, p.table_sector);
      if (p.size > 0)
        inside.emplace_back(p.start, p.End());
    }
    const uint64_t first = std::max(extended.start, usable.first);
    const uint64_t last = std::min(extended.End(), usable.second);
    if (first > last)
      continue;
    if (!cut) {
      AddFreeRuns(std::move(inside), first, last, min_sectors, true, runs);
      continue;
    }
    // From the record the walk stopped at on, the rest is unknown however few its sectors.
    std::vector<MapGap> found;
    // A minimum of 1 keeps the short runs, so that the loop below can judge them by position as
    // well as by size.
    AddFreeRuns(std::move(inside), first, last, 1, true, found);
    for (const MapGap& run : found) {
      if (run.size >= min_sectors || run.End() >= chain->stop_position)
        runs.push_back(run);
    }
  }
}

}  // namespace

// Works in two passes over the same usable range: first around the top-level partitions, then
// inside the extended ones. An unknown size, an empty disk or an unreadable sector 0 gives an
// empty list.
std::vector<MapGap> FindGaps(const DiskMap& map) {
  std::vector<MapGap> gaps;
  if (map.size_error != 0 || map.sector_count == 0 || map.sector_zero_error != 0)
    return gaps;
  const std::optional<Extent> usable = UsableSectors(map);
  if (!usable)
    return gaps;
  // The division gives 0 when a sector is larger than kMinGapBytes; the minimum of 1 then stands.
  const uint64_t min_sectors = std::max<uint64_t>(kMinGapBytes / map.logical_sector_size, 1);
  std::vector<Extent> top;
  for (const MapPartition& p : map.partitions) {
    // Logical partitions are left out because their extended partition already covers them here.
    // Empty entries occupy nothing.
    if (p.size > 0 && p.scheme != PartitionScheme::kLogical)
      top.emplace_back(p.start, p.End());
  }
  AddFreeRuns(top, usable->first, usable->second, min_sectors, false, gaps);
  // Inside an extended partition whose chain was cut nothing is known to be free.
  AddInsideRuns(map, *usable, min_sectors, false, gaps);
  // The two passes append one after the other, so their runs must be merged into disk order.
  std::sort(gaps.begin(), gaps.end(),
            [](const MapGap& a, const MapGap& b) { return a.start < b.start; });
  return gaps;
}

// Cuts each gap by walking the volumes with `from` as the first sector still unclaimed. In a gap
// 2048-10239, a volume at 4096 of 2048 sectors ends at 6143 and leaves 2048-4095 and 6144-10239,
// each kept if long enough.
void RemoveLostVolumes(const DiskMap& map, std::vector<MapGap>& gaps) {
  if (map.lost_volumes.empty())
    return;
  const uint64_t min_sectors = std::max<uint64_t>(kMinGapBytes / map.logical_sector_size, 1);
  std::vector<MapGap> left;
  for (const MapGap& gap : gaps) {
    uint64_t from = gap.start;
    const uint64_t end = gap.End();
    const auto keep = [&](uint64_t first, uint64_t last) {
      if (first <= last && last - first + 1 >= min_sectors)
        left.push_back({first, last - first + 1, gap.inside_extended});
    };
    for (const LostVolume& volume : map.lost_volumes) {
      // Stopping instead of skipping relies on lost_volumes being in ascending order of start.
      if (volume.start > end || from > end)
        break;
      // A size of 0 is treated like an unknown one: the volume claims everything up to the gap's
      // end.
      const uint64_t volume_end =
          volume.sectors && *volume.sectors > 0 ? volume.start + *volume.sectors - 1 : end;
      if (volume_end < from)
        continue;
      if (volume.start > from)
        keep(from, volume.start - 1);
      // The largest sector number is handled apart because adding 1 to it would wrap to 0 and free
      // the gap again.
      from = volume_end == UINT64_MAX ? end + 1 : std::max(from, volume_end + 1);
    }
    if (from <= end)
      keep(from, end);
  }
  gaps = std::move(left);
}

std::vector<UnexaminedSpace> FindUnexaminedSpace(const DiskMap& map) {
  std::vector<UnexaminedSpace> spaces;
  if (map.size_error != 0 || map.sector_count == 0 || map.sector_zero_error != 0)
    return spaces;
  const std::optional<Extent> usable = UsableSectors(map);
  if (!usable)
    return spaces;
  const uint64_t min_sectors = std::max<uint64_t>(kMinGapBytes / map.logical_sector_size, 1);
  std::vector<MapGap> runs;
  AddInsideRuns(map, *usable, min_sectors, true, runs);
  for (const MapGap& run : runs) {
    const MapPartition* extended = nullptr;
    for (const MapPartition& p : map.partitions) {
      // The run came from inside one extended partition, so its slot is found again by
      // containment; 0 stands for none found.
      if (p.scheme == PartitionScheme::kExtended && p.size > 0 && run.start >= p.start &&
          run.End() <= p.End())
        extended = &p;
    }
    spaces.push_back({run.start, run.size, extended != nullptr ? extended->number : 0});
  }
  std::sort(spaces.begin(), spaces.end(),
            [](const UnexaminedSpace& a, const UnexaminedSpace& b) { return a.start < b.start; });
  return spaces;
}

}  // namespace bootlens
