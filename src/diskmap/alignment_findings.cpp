// SPDX-License-Identifier: Apache-2.0
#include "diskmap/alignment_findings.h"

#include <algorithm>
#include <string>

#include "text/number_format.h"

namespace bootlens {
namespace {

// One finding names this many partitions at most, so that a chain of thousands costs one line.
constexpr size_t kMaxNamed = 16;

constexpr uint64_t kMebibyte = 1024 * 1024;

// One finding for all the partitions `misplaced` picks.
template <typename Misplaced>
void AddForPartitions(DiskMap& map, Severity severity, const std::string& code,
                      const std::string& what, Misplaced misplaced) {
  std::vector<const MapPartition*> found;
  for (const MapPartition& p : map.partitions) {
    if (p.scheme != PartitionScheme::kExtended && p.size > 0 && misplaced(p))
      found.push_back(&p);
  }
  if (found.empty())
    return;
  std::string names;
  std::vector<uint64_t> sectors;
  for (size_t i = 0; i < found.size() && i < kMaxNamed; ++i) {
    names += (names.empty() ? "" : ", ") + Dec(uint64_t{found[i]->number}) + " (sector " +
             Dec(found[i]->start) + ")";
    sectors.push_back(found[i]->start);
  }
  if (found.size() > kMaxNamed)
    names += " and " + Dec(uint64_t{found.size() - kMaxNamed}) + " more";
  const std::string subject =
      found.size() == 1 ? "Partition " + names + " starts" : "Partitions " + names + " start";
  map.findings.push_back({severity, code, subject + " " + what, std::move(sectors)});
}

// The standard keeps at least this much room for the entry array after the header, whatever
// count of entries a header declares; tools and firmware rely on it.
constexpr uint64_t kMinGptArrayBytes = 16 * 1024;

// The first sector after the primary header and the room of its array: the array as declared,
// and no less than the 16 KiB the standard reserves from sector 2.
uint64_t GptHeaderSpaceEnd(const GptCopy& primary, uint32_t sector_size) {
  const GptHeader& header = *primary.header;
  const uint64_t array_bytes =
      std::min<uint64_t>(uint64_t{header.entry_count} * header.entry_size, kMaxGptArrayBytes);
  const uint64_t declared = header.entries_lba + (array_bytes + sector_size - 1) / sector_size;
  return std::max(declared, 2 + (kMinGptArrayBytes + sector_size - 1) / sector_size);
}

}  // namespace

void AddAlignmentFindings(DiskMap& map) {
  const uint64_t logical = map.logical_sector_size;
  const uint64_t physical = map.physical_sector_size;
  if (physical > logical && physical % logical == 0) {
    AddForPartitions(map, Severity::kWarning, "partition-not-physically-aligned",
                     "off the drive's " + Dec(physical) +
                         "-byte physical sectors: every write to it is a read-modify-write of "
                         "a physical sector.",
                     [&](const MapPartition& p) { return p.start * logical % physical != 0; });
  }
  AddForPartitions(map, Severity::kInfo, "partition-not-mib-aligned",
                   "off a 1 MiB boundary, where partitioning tools place partitions.",
                   [&](const MapPartition& p) { return p.start * logical % kMebibyte != 0; });
  const GptCopy* chosen = map.gpt ? map.gpt->Chosen() : nullptr;
  if (chosen == nullptr || !map.gpt->primary.header)
    return;
  const uint64_t end = GptHeaderSpaceEnd(map.gpt->primary, map.logical_sector_size);
  const uint64_t first_usable = chosen->header->first_usable_lba;
  // Starts before the first usable sector are reported as outside the usable range already.
  AddForPartitions(
      map, Severity::kError, "gpt-entry-in-header-space",
      "inside sectors 1 to " + Dec(end - 1) +
          ", which the GPT keeps for its header and entry array (16 KiB of entries at least).",
      [&](const MapPartition& p) {
        return p.scheme == PartitionScheme::kGpt && p.start >= first_usable && p.start < end;
      });
}

}  // namespace bootlens
