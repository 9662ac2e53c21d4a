// SPDX-License-Identifier: Apache-2.0
#include "boot/analyse_boot.h"

#include "boot/boot_chain.h"
#include "boot/boot_sector_read.h"
#include "boot/boot_verdict.h"
#include "boot/capacity_findings.h"
#include "boot/file_system_start.h"
#include "boot/hybrid_mbr.h"
#include "boot/identify_boot_code.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// `filesystem`: libblkid's name of the file system in the partition, empty for sector 0 or
// when none was found.
BootLocation ReadLocation(const DiskContext& disk, uint64_t sector, bool master_boot_record,
                          const std::string& filesystem = {}) {
  BootLocation location;
  location.sector = sector;
  const BootSectorRead read = ReadBootSector(disk, sector);
  if (!read.Ok()) {
    location.read_error = read.error_number;
    location.read_error_text = read.error_text;
    location.code.name = "not read";
    return location;
  }
  // Sectors of 4096 bytes keep their boot code in the first 512 as well.
  location.code =
      master_boot_record ? IdentifyMbrCode(read.bytes) : IdentifyBootRecordCode(read.bytes);
  NameFileSystemStart(filesystem, read.bytes, location.code);
  return location;
}

}  // namespace

BootAnalysis AnalyseBoot(const DiskContext& disk, const DiskMap& map) {
  BootAnalysis analysis;
  analysis.location = map.location;
  // A disk of unknown size (sector_count 0 with size_error set) is still read where it can be.
  const bool size_known = map.size_error == 0;
  if (!map.open_failed && map.sector_zero_error == 0 && (map.sector_count > 0 || !size_known)) {
    BootLocation zero = ReadLocation(disk, 0, map.table_kind != TableKind::kBootRecord);
    zero.place = "sector 0";
    analysis.locations.push_back(std::move(zero));
  }
  size_t skipped = 0;
  for (const MapPartition& partition : map.partitions) {
    // A BIOS boot partition holds GRUB's core image, which GRUB's own chain checks; an
    // extended partition's first sector is a table.
    if (partition.scheme == PartitionScheme::kExtended || partition.type == kBiosBootType ||
        partition.size == 0 || (size_known && partition.start >= map.sector_count))
      continue;
    if (analysis.locations.size() > kMaxBootLocations) {
      ++skipped;
      continue;
    }
    BootLocation location = ReadLocation(disk, partition.start, false,
                                         partition.filesystem ? partition.filesystem->type : "");
    location.place = "partition " + Dec(partition.number);
    location.partition = partition.number;
    analysis.locations.push_back(std::move(location));
  }
  FollowBootChains(disk, map, analysis.locations);
  analysis.esps = ReadEfiSystemPartitions(disk, map);
  if (map.table_kind == TableKind::kHybrid)
    analysis.hybrid = ExplainHybridMbr(map);
  JudgeBoot(map, analysis);
  analysis.capacity = CheckDriveCapacity(disk);
  AddCapacityFindings(disk, map, analysis);
  if (skipped > 0) {
    analysis.findings.push_back({Severity::kInfo,
                                 "boot-records-skipped",
                                 "the boot records of " + Dec(static_cast<uint64_t>(skipped)) +
                                     " more partitions were not read (at most " +
                                     Dec(static_cast<uint64_t>(kMaxBootLocations)) + ")",
                                 {},
                                 0});
  }
  return analysis;
}

}  // namespace bootlens
