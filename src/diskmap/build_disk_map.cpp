// SPDX-License-Identifier: Apache-2.0
#include "diskmap/build_disk_map.h"

#include "diskio/rescue_mapped_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "diskio/blkid_superblock_probe.h"
#include "diskio/little_endian.h"
#include "diskmap/disk_map_findings.h"
#include "diskmap/disk_map_gaps.h"
#include "diskmap/file_system_probe.h"
#include "diskmap/lost_volume_search.h"
#include "diskmap/partition_device_name.h"
#include "partitions/extended_chain.h"
#include "partitions/extended_chain_walk.h"
#include "partitions/gpt_type_names.h"
#include "partitions/partition_entry.h"
#include "partitions/partition_type_names.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// A FAT, NTFS or exFAT boot record rather than a partition table: a jump, and the file
// system's name where its format keeps it.
bool IsBootRecord(const uint8_t* sector) {
  if (sector[0] != 0xEB && sector[0] != 0xE9)
    return false;
  // The names sit at offset 3 for NTFS and exFAT, 54 for FAT12/16 and 82 for FAT32. The jump alone
  // would not do, since MBR boot code may begin with one too.
  return std::memcmp(sector + 3, "NTFS    ", 8) == 0 ||
         std::memcmp(sector + 3, "EXFAT   ", 8) == 0 || std::memcmp(sector + 54, "FAT", 3) == 0 ||
         std::memcmp(sector + 82, "FAT32", 5) == 0;
}

void ReadMbrSlots(const uint8_t* sector, DiskMap& map) {
  for (int i = 0; i < 4; ++i) {
    // The table is four entries of 16 bytes from offset 446, so the last ends at 509, just before
    // the signature. Byte 0 is the boot flag, byte 4 the type, and the start and length are
    // little-endian at 8 and 12; the CHS fields are not kept.
    const uint8_t* entry = sector + 446 + 16 * i;
    map.mbr_slots.push_back({entry[0], entry[4], ReadLe32(entry + 8), ReadLe32(entry + 12)});
  }
}

// The order of the tests decides. A GPT counts first, when the MBR announces it or has no
// signature; a boot record must be ruled out before the signature is trusted as an MBR's, because
// boot records end in 55 AA as well and their code would be read as partition slots.
TableKind DecideTableKind(const uint8_t* sector, const DiskMap& map, bool gpt_present) {
  const bool protective =
      std::any_of(map.mbr_slots.begin(), map.mbr_slots.end(),
                  [](const MbrSlot& s) { return s.type == kProtectiveMbrType; });
  const bool others = std::any_of(map.mbr_slots.begin(), map.mbr_slots.end(), [](const MbrSlot& s) {
    return s.type != 0 && s.type != kProtectiveMbrType;
  });
  if (gpt_present && map.mbr_signature && protective)
    return others ? TableKind::kHybrid : TableKind::kGpt;
  if (gpt_present && !map.mbr_signature)
    return TableKind::kGpt;
  if (IsBootRecord(sector))
    return TableKind::kBootRecord;
  if (std::all_of(sector, sector + 512, [](uint8_t b) { return b == 0; }))
    return gpt_present ? TableKind::kGpt : TableKind::kBlank;
  // A signed sector without a protective entry ends here even when GPT headers were found, so the
  // MBR's own slots are what gets listed.
  return map.mbr_signature ? TableKind::kMbr : TableKind::kUnknown;
}

std::vector<std::string> MbrFlags(uint8_t boot_flag) {
  if (boot_flag == 0x80)
    return {"active"};
  if (boot_flag != 0)
    return {"boot flag " + Hex(boot_flag, 2) + "h"};
  return {};
}

// Shared by the four slots and the logical partitions. A size of zero is kept as it is;
// table_sector is left for the caller to set.
MapPartition MbrPartition(uint32_t number, PartitionScheme scheme, uint8_t boot_flag, uint8_t type,
                          uint64_t start, uint64_t size) {
  MapPartition partition;
  partition.number = number;
  partition.scheme = scheme;
  partition.start = start;
  partition.size = size;
  partition.mbr_type = type;
  partition.type = Hex(type, 2) + "h";
  partition.type_name = ShortTypeName(type);
  partition.flags = MbrFlags(boot_flag);
  return partition;
}

// declared_end is the first sector after the extended partition as its slot declares it, while the
// walk stopped at the end of the disk. With a declared end of 102048 on a disk of 50000 sectors, a
// link to 60000 is past the disk, and one to 200000 is outside the partition.
ChainEnd EndOf(const ExtendedChain& chain, uint64_t declared_end) {
  switch (chain.stop) {
    case ChainStop::kLastRecord:
      return ChainEnd::kLastRecord;
    case ChainStop::kLinkOutside:
      // The walk was held to the disk; a link inside the partition but past the disk says so.
      return chain.stop_position < declared_end ? ChainEnd::kLinkPastDisk : ChainEnd::kLinkOutside;
    case ChainStop::kLoop:
      return ChainEnd::kLoop;
    case ChainStop::kLimit:
      return ChainEnd::kLimit;
    case ChainStop::kNoSignature:
      return ChainEnd::kNoSignature;
    case ChainStop::kReadError:
      break;
  }
  return ChainEnd::kReadError;
}

// Walks the chain of the extended partition in `slot`, held to the disk, and adds its
// logical partitions numbered on from `next_number`, as the kernel numbers them.
void AddLogicalPartitions(const DiskContext& disk, uint32_t slot, const MbrSlot& extended,
                          uint32_t& next_number, DiskMap& map) {
  ChainSummary summary;
  summary.slot = slot;
  summary.base = extended.start;
  const uint64_t sectors = map.sector_count;
  // Sectors count from zero, so a start equal to the count is already past the end. Returning here
  // also keeps the subtraction for on_disk from wrapping.
  if (extended.start >= sectors) {
    summary.end = ChainEnd::kStartPastDisk;
    summary.stop_position = extended.start;
    map.chains.push_back(summary);
    return;
  }
  // Its first record would be sector 0: the MBR read as its own extended boot record.
  if (extended.start == 0) {
    summary.end = ChainEnd::kStartsAtSectorZero;
    map.chains.push_back(summary);
    return;
  }
  // Start and length are 32-bit values on disk and their sum may need more: 4000000000 +
  // 1000000000 does not fit in 32 bits.
  const uint64_t declared_end = uint64_t{extended.start} + extended.size;
  const uint64_t on_disk = std::min<uint64_t>(extended.size, sectors - extended.start);
  const ExtendedChain chain =
      WalkExtendedChain(disk, extended.start, on_disk,
                        ChainWalkBounds{static_cast<size_t>(kMaxMapChainRecords), true});
  summary.records = chain.records.size();
  summary.end = EndOf(chain, declared_end);
  summary.stop_position = chain.stop_position;
  summary.read_error = chain.read_failure.error_number;
  summary.disk_gone = chain.disk_gone;
  // The record that stopped the walk for lack of a signature is listed with the unsigned ones the
  // loop below finds among the walked records.
  if (chain.stop == ChainStop::kNoSignature)
    summary.unsigned_records.push_back(chain.stop_position);
  for (const ExtendedBootRecord& record : chain.records) {
    if (record.signature != 0xAA55)
      summary.unsigned_records.push_back(record.position);
    const TPartitionEntry& logical = record.logical;
    // An empty entry takes no number: a chain with a partition, an empty entry and another
    // partition gives 5 and 6.
    if (logical.PartitionType() == 0 || logical.dLbaSize() == 0)
      continue;
    MapPartition partition =
        MbrPartition(next_number++, PartitionScheme::kLogical, logical.bBootFlag(),
                     logical.PartitionType(), record.LogicalStart(), logical.dLbaSize());
    // The record that describes the partition, not the MBR, is its table sector.
    partition.table_sector = record.position;
    map.partitions.push_back(std::move(partition));
  }
  map.chains.push_back(std::move(summary));
}

// Needs the four slots ReadMbrSlots stores. All slots are added before any chain is walked, so the
// logical partitions follow the primary and extended ones in the list.
void AddMbrPartitions(const DiskContext& disk, DiskMap& map) {
  for (uint32_t slot = 1; slot <= 4; ++slot) {
    const MbrSlot& s = map.mbr_slots[slot - 1];
    if (s.type == 0)
      continue;
    const PartitionScheme scheme =
        IsExtendedPartitionType(s.type) ? PartitionScheme::kExtended : PartitionScheme::kPrimary;
    map.partitions.push_back(MbrPartition(slot, scheme, s.boot_flag, s.type, s.start, s.size));
  }
  // Numbers 1 to 4 belong to the slots even when some are empty: a primary in slot 1 and an
  // extended partition in slot 2 with two logicals give 1, 2, 5, 6. The counter runs on across
  // slots, so a second extended partition does not reuse numbers.
  uint32_t next_number = 5;
  for (uint32_t slot = 1; slot <= 4; ++slot) {
    const MbrSlot& s = map.mbr_slots[slot - 1];
    if (IsExtendedPartitionType(s.type))
      AddLogicalPartitions(disk, slot, s, next_number, map);
  }
}

// The copy must have a header, since table_sector is worked out from it.
void AddGptPartitions(const GptCopy& copy, DiskMap& map) {
  for (const GptEntry& entry : copy.array.used_entries) {
    MapPartition partition;
    partition.number = entry.number;
    partition.scheme = PartitionScheme::kGpt;
    partition.start = entry.first_lba;
    // The last sector is inclusive: 2048 to 4095 is 2048 sectors. An entry that ends before it
    // starts gets size 0 instead of a huge wrapped value, and is then not probed for a file
    // system.
    partition.size = entry.last_lba >= entry.first_lba ? entry.last_lba - entry.first_lba + 1 : 0;
    partition.type = GuidText(entry.type_guid);
    partition.type_name = GptTypeName(partition.type);
    partition.flags = GptAttributeNames(entry.attributes, entry.type_guid);
    partition.name = entry.name;
    partition.guid = GuidText(entry.unique_guid);
    // Entry numbers start at 1. With 128-byte entries and 512-byte sectors, entry 5 lies 4 * 128 =
    // 512 bytes in, one sector after the start of the array. The divisor is held to at least 1
    // against a sector size of zero.
    partition.table_sector =
        copy.header->entries_lba + uint64_t{entry.number - 1} * copy.header->entry_size /
                                       std::max<uint32_t>(map.logical_sector_size, 1);
    map.partitions.push_back(std::move(partition));
  }
}

// Free space, what lies in it, and what could not be read go into the map before its
// findings are made.
void Finish(const DiskContext& disk, DiskMap& map, SuperblockProber* blkid, DiskMapDepth depth) {
  // Free space is known only where a table was read.
  if (map.sector_zero_error == 0 || map.gpt) {
    map.gaps = FindGaps(map);
    map.unexamined = FindUnexaminedSpace(map);
  }
  // The search needs a drive that is still there, and it is given the map with its gaps already
  // filled in.
  if (disk.unreadable->GoneError() == 0 && depth == DiskMapDepth::kWhole) {
    map.lost_volumes = FindLostVolumes(disk, map, blkid);
    RemoveLostVolumes(map, map.gaps);
  }
  // Copied only after the search has used the disk, so that sectors it failed to read are counted
  // too.
  map.unreadable = disk.unreadable->Ranges();
  map.unreadable_sectors = disk.unreadable->SectorCount();
  map.gone_error = disk.unreadable->GoneError();
  map.gone_at = disk.unreadable->GoneAt();
  AddDiskMapFindings(map);
}

bool HasProtectiveSlot(const DiskMap& map) {
  return std::any_of(map.mbr_slots.begin(), map.mbr_slots.end(),
                     [](const MbrSlot& s) { return s.type == kProtectiveMbrType; });
}

}  // namespace

// Reads sector 0 and the GPT, decides the kind of table, lists the partitions it describes, and
// probes them for file systems. Failures are recorded in the map and do not end the call, apart
// from an early return with what is known when the drive is gone. Any depth but kWhole leaves out
// the file-system probes and the search for lost volumes.
DiskMap BuildDiskMap(const DiskContext& disk, DiskMapDepth depth) {
  DiskMap map;
  map.location = disk.location;
  if (disk.source != nullptr)
    map.container = disk.source->ContainerName();
  map.block_device = disk.kind == DriveKind::kBlockDevice;
  if (const RescueMappedSource* mapped = disk.source ? disk.source->RescueMapped() : nullptr) {
    map.mapfile = mapped->MapPath();
    // Runs include their last sector, hence the + 1.
    for (const UnrescuedRun& run : UnrescuedSectors(mapped->Map(), disk.logical_sector_size))
      map.not_rescued_sectors += run.last - run.first + 1;
  }
  map.size_bytes = disk.size_bytes;
  map.size_error = disk.size_error;
  map.logical_sector_size = disk.logical_sector_size;
  map.physical_sector_size = disk.physical_sector_size;
  map.sector_size_origin = disk.sector_size_origin;
  map.sector_count = disk.SectorCount();

  // The MBR fields reach up to byte 511, so the buffer holds at least 512 bytes whatever sector
  // size is reported.
  std::vector<uint8_t> sector(std::max<uint32_t>(disk.logical_sector_size, 512));
  // A disk shorter than its first sector is not read at all.
  const RawReadResult read = map.sector_count > 0 || disk.size_error != 0
                                 ? disk.ReadSectors(0, sector)
                                 : RawReadResult{ENODATA, 0};
  if (read.error_number != 0) {
    map.sector_zero_error = read.error_number;
    map.open_failed = read.open_failed;
    // A drive that would not open, or went away, has nothing more to give; a bad sector 0
    // still leaves the GPT behind it to be found.
    if (read.open_failed || disk.unreadable->GoneError() != 0 || read.source_ended) {
      // The early way out still goes through Finish, so the unreadable ranges, the loss of the
      // drive and the findings reach the map.
      Finish(disk, map, nullptr, depth);
      return map;
    }
  } else {
    map.mbr_signature = sector[510] == 0x55 && sector[511] == 0xAA;
    map.disk_signature = ReadLe32(sector.data() + 440);
    ReadMbrSlots(sector.data(), map);
  }

  // Looked for whatever sector 0 held, and also when it could not be read. One readable header of
  // the two is enough for the GPT to count as present.
  GptTable gpt = ReadGptTable(disk);
  const bool gpt_present = gpt.primary.header || gpt.backup.header;
  // A disk that went away before its GPT was read may hold one: a protective MBR says so.
  const int gone = disk.unreadable->GoneError();
  // The primary's read error has to be the very error the drive went away with, and sector 0 must
  // have been read, or there would be no protective entry to go by.
  const bool gpt_not_read = !gpt_present && gone != 0 && gpt.primary.read_error == gone &&
                            map.sector_zero_error == 0 && HasProtectiveSlot(map);
  if (gpt_present || gpt_not_read)
    map.gpt = std::move(gpt);
  // When sector 0 was not read, its buffer says nothing about the disk, so only the GPT can decide
  // the kind.
  if (map.sector_zero_error != 0) {
    map.table_kind = gpt_present ? TableKind::kGpt : TableKind::kUnknown;
  } else if (gpt_not_read) {
    map.table_kind = TableKind::kGpt;
  } else {
    map.table_kind = DecideTableKind(sector.data(), map, gpt_present);
  }

  // Scripted drives of tests have no node libblkid could open.
  std::optional<SuperblockProber> prober;
  const bool probe = depth == DiskMapDepth::kWhole;
  if (disk.kind != DriveKind::kScripted && probe)
    prober.emplace(disk.location);
  // Points into prober, which lives until the function returns; null when the drive is scripted or
  // the depth asks for no probing.
  SuperblockProber* blkid = prober ? &*prober : nullptr;

  switch (map.table_kind) {
    case TableKind::kMbr:
      AddMbrPartitions(disk, map);
      break;
    case TableKind::kGpt:
    case TableKind::kHybrid:
      // The kind can be GPT with no usable header, as when the drive went away before it was read;
      // no partitions are listed then.
      if (map.gpt && map.gpt->Chosen() != nullptr)
        AddGptPartitions(*map.gpt->Chosen(), map);
      break;
    case TableKind::kBootRecord:
      // The file system is taken to fill the whole disk from sector 0, and no partitions are
      // listed.
      if (probe)
        map.sector_zero_filesystem = ProbeFileSystem(disk, 0, map.sector_count, blkid);
      break;
    case TableKind::kBlank:
    case TableKind::kUnknown:
      break;
  }

  // One session serves all the probes below, and none is opened when there is nothing to probe.
  const std::unique_ptr<ReadSession> session =
      map.partitions.empty() || !probe ? nullptr : disk.OpenReadSession();
  for (MapPartition& partition : map.partitions) {
    if (map.block_device)
      partition.device = PartitionDeviceName(map.location, partition.number);
    // Only a partition that starts on the disk has a boot record to read.
    if (probe && partition.scheme != PartitionScheme::kExtended && partition.size > 0 &&
        SectorOnDisk(disk, partition.start))
      partition.filesystem =
          ProbeFileSystem(disk, partition.start, partition.size, blkid, session.get());
  }
  // Comes after the partitions and their file systems are in the map, because the free space is
  // worked out from the map.
  Finish(disk, map, blkid, depth);
  return map;
}

}  // namespace bootlens
