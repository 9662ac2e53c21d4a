// SPDX-License-Identifier: Apache-2.0
#include "diskmap/lost_volume_search.h"

#include <algorithm>
#include <set>

#include "diskmap/ext_volume_size.h"
#include "diskmap/file_system_probe.h"
#include "partitions/extended_chain_walk.h"

namespace bootlens {
namespace {

constexpr uint64_t kMebibyte = 1024 * 1024;
constexpr uint64_t kDosTrack = 63;
constexpr uint64_t kSectors2048 = 2048;

// Probes in one run of sectors, and in the whole map: each costs a few reads and a libblkid
// probe, so a disk of thousands of gaps is searched no further than this.
constexpr size_t kMaxProbesPerRegion = 16;
constexpr size_t kMaxProbes = 64;
// Records of a lost chain of extended boot records that are read, each one read.
constexpr size_t kMaxLostChainRecords = 64;

uint64_t RoundUp(uint64_t value, uint64_t step) {
  const uint64_t rest = value % step;
  return rest == 0 || value > UINT64_MAX - step ? value : value + step - rest;
}

// The first position of each usual alignment at or after `first`, and `first` itself.
std::set<uint64_t> AlignedFrom(uint64_t first, uint32_t sector_size) {
  std::set<uint64_t> positions = {first,
                                  RoundUp(first, std::max<uint64_t>(kMebibyte / sector_size, 1)),
                                  RoundUp(first, kSectors2048)};
  // Cylinders of 63 sectors are a thing of 512-byte sectors.
  if (sector_size == 512)
    positions.insert(RoundUp(first, kDosTrack));
  return positions;
}

std::optional<uint64_t> VolumeSectors(const DiskContext& disk, const LostVolume& volume) {
  if (volume.filesystem.volume_sectors)
    return volume.filesystem.volume_sectors;
  const std::string& type = volume.filesystem.type;
  if (type == "ext2" || type == "ext3" || type == "ext4")
    return ExtVolumeSectors(disk, volume.start);
  return std::nullopt;
}

// The end (exclusive) of the last logical partition a chain of signed extended boot records at
// `at` names, when it is one: each record's first entry a logical partition inside
// [at, last], its second empty or a link. Anything else (a boot sector without a file system,
// leftovers) is none.
std::optional<uint64_t> LostChainEnd(const ExtendedChain& chain, uint64_t last) {
  if (chain.records.empty())
    return std::nullopt;
  uint64_t end = 0;
  for (const ExtendedBootRecord& record : chain.records) {
    const TPartitionEntry& logical = record.logical;
    const uint8_t type = logical.PartitionType();
    if (type == 0 || IsExtendedPartitionType(type) || logical.dLbaStart() == 0 ||
        logical.dLbaSize() == 0)
      return std::nullopt;
    const uint64_t first = record.LogicalStart();
    const uint64_t count = logical.dLbaSize();
    if (first > last || count - 1 > last - first)
      return std::nullopt;
    end = std::max(end, first + count);
  }
  return end;
}

class Search {
 public:
  Search(const DiskContext& disk, SuperblockProber* prober) : disk_(disk), prober_(prober) {}

  // Probes [first, last]: its aligned starts, and after each volume of known size the aligned
  // starts after it.
  void Region(uint64_t first, uint64_t last) {
    std::set<uint64_t> pending = AlignedFrom(first, disk_.logical_sector_size);
    size_t probes = 0;
    while (!pending.empty() && probes < kMaxProbesPerRegion && probes_ < kMaxProbes &&
           disk_.unreadable->GoneError() == 0) {
      const uint64_t at = *pending.begin();
      pending.erase(pending.begin());
      if (at > last)
        break;
      ++probes;
      ++probes_;
      LostVolume volume;
      volume.start = at;
      volume.filesystem = ProbeFileSystem(disk_, at, last - at + 1, prober_);
      if (!volume.filesystem.Found()) {
        // The extended partition of a lost table still holds its chain: the space its logical
        // partitions take is not free, and each of them starts a volume of its own.
        if (const std::optional<uint64_t> end = Chain(at, last)) {
          pending.erase(pending.begin(), pending.lower_bound(*end));
          pending.merge(AlignedFrom(*end, disk_.logical_sector_size));
        }
        continue;
      }
      volume.sectors = VolumeSectors(disk_, volume);
      const std::optional<uint64_t> sectors = volume.sectors;
      volumes_.push_back(std::move(volume));
      // A volume of unknown size hides where the next one could start.
      if (!sectors || *sectors == 0 || *sectors > last - at)
        return;
      const uint64_t after = at + *sectors;
      pending.erase(pending.begin(), pending.lower_bound(after));
      pending.merge(AlignedFrom(after, disk_.logical_sector_size));
    }
  }

  std::vector<LostVolume> Take() { return std::move(volumes_); }

 private:
  // A chain of extended boot records at `at`: listed with the file systems of the logical
  // partitions it names; the first sector after its last logical, or nullopt when none is here.
  std::optional<uint64_t> Chain(uint64_t at, uint64_t last) {
    const ChainWalkBounds bounds{kMaxLostChainRecords, true};
    const ExtendedChain chain = WalkExtendedChain(disk_, at, last - at + 1, bounds);
    const std::optional<uint64_t> end = LostChainEnd(chain, last);
    if (!end)
      return std::nullopt;
    LostVolume container;
    container.start = at;
    container.sectors = *end - at;
    container.extended_boot_records = chain.records.size();
    volumes_.push_back(std::move(container));
    for (const ExtendedBootRecord& record : chain.records) {
      if (probes_ >= kMaxProbes)
        break;
      ++probes_;
      LostVolume logical;
      logical.start = record.LogicalStart();
      logical.filesystem =
          ProbeFileSystem(disk_, logical.start, record.logical.dLbaSize(), prober_);
      if (!logical.filesystem.Found())
        continue;
      logical.sectors = record.logical.dLbaSize();
      volumes_.push_back(std::move(logical));
    }
    return end;
  }

  const DiskContext& disk_;
  SuperblockProber* prober_;
  size_t probes_ = 0;
  std::vector<LostVolume> volumes_;
};

}  // namespace

std::vector<LostVolume> FindLostVolumes(const DiskContext& disk, const DiskMap& map,
                                        SuperblockProber* prober) {
  if (map.size_error != 0 || map.sector_count < 2 || map.sector_zero_error != 0)
    return {};
  Search search(disk, prober);
  const bool no_table =
      !map.gpt && (map.table_kind == TableKind::kBlank || map.table_kind == TableKind::kUnknown);
  if (no_table) {
    search.Region(1, map.sector_count - 1);
  } else {
    for (const MapGap& gap : map.gaps)
      search.Region(gap.start, std::min(gap.End(), map.sector_count - 1));
  }
  std::vector<LostVolume> volumes = search.Take();
  std::sort(volumes.begin(), volumes.end(),
            [](const LostVolume& a, const LostVolume& b) { return a.start < b.start; });
  return volumes;
}

}  // namespace bootlens
