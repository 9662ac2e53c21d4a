// SPDX-License-Identifier: Apache-2.0
#include "diskmap/disk_map_findings.h"

#include <algorithm>
#include <numeric>

#include "diskio/system_error.h"
#include "diskmap/alignment_findings.h"
#include "diskmap/file_system_type_match.h"
#include "partitions/partition_entry.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Appends one finding. A nonzero error_number marks it as a failed read, and CheckReadState relies
// on that: it takes the sectors of such findings as already explained and does not name a single
// failed sector twice. Leave it 0 for findings about content.
void Add(DiskMap& map, Severity severity, std::string code, std::string text,
         std::vector<uint64_t> sectors, int error_number = 0) {
  map.findings.push_back(
      {severity, std::move(code), std::move(text), std::move(sectors), error_number});
}

std::string PartitionName(const MapPartition& p) {
  return "partition " + std::to_string(p.number);
}

std::string CopyName(bool primary) {
  return primary ? "primary" : "backup";
}

void CheckExtents(DiskMap& map) {
  // With the size unknown, sector_count is no bound to judge by, so no partition is called too
  // long.
  if (map.size_error != 0)
    return;
  for (const MapPartition& p : map.partitions) {
    // Empty extents are skipped because End() gives their start, as if they held a sector. On a
    // disk of 1000 sectors, start 900 and size 100 end at 999 and pass; size 101 ends at 1000 and
    // is reported.
    if (p.size > 0 && p.End() >= map.sector_count) {
      // The last sector is printed as the count less one, but a count of 0 stays 0 instead of
      // wrapping round to the largest 64-bit number.
      Add(map, Severity::kError, "partition-past-end",
          PartitionName(p) + " ends at sector " + Dec(p.End()) + ", past the disk's last sector " +
              Dec(map.sector_count - (map.sector_count > 0 ? 1 : 0)) + ".",
          {p.start, p.End()});
    }
  }
}

// An extended partition holds its logicals by design; every other pair must not meet.
bool MayContain(const MapPartition& a, const MapPartition& b) {
  // Both orders are tested because CheckOverlaps pairs partitions by start sector, not by scheme.
  // A logical that reaches out of its extended partition also passes here; CheckLogicalsInside
  // reports that.
  return (a.scheme == PartitionScheme::kExtended && b.scheme == PartitionScheme::kLogical) ||
         (b.scheme == PartitionScheme::kExtended && a.scheme == PartitionScheme::kLogical);
}

// Sorts indexes by start sector and sweeps: as b never starts before a, the two meet exactly when
// b.start is at most a.End(). With 100-199, 150-249 and 200-299, the first two and the last two
// are reported, and the first and third are not. The partitions themselves keep their order.
void CheckOverlaps(DiskMap& map) {
  std::vector<size_t> order(map.partitions.size());
  std::iota(order.begin(), order.end(), 0);
  // An empty extent takes no sector, yet its End() equals its start, so left in it would seem to
  // overlap whatever covers that sector.
  std::erase_if(order, [&map](size_t i) { return map.partitions[i].size == 0; });
  std::sort(order.begin(), order.end(), [&map](size_t a, size_t b) {
    return map.partitions[a].start < map.partitions[b].start;
  });
  size_t reported = 0;
  bool left_out = false;
  for (size_t i = 0; i < order.size() && !left_out; ++i) {
    const MapPartition& a = map.partitions[order[i]];
    for (size_t j = i + 1; j < order.size(); ++j) {
      const MapPartition& b = map.partitions[order[j]];
      // Later partitions start at b.start or beyond, so none of them can reach a either and the
      // inner loop may end here. This holds only while order is sorted by start.
      if (b.start > a.End())
        break;
      if (MayContain(a, b))
        continue;
      // Past the cap the scan stops: thousands of overlapping entries must not cost n^2.
      if (reported == kMaxOverlapFindings) {
        // Set only once a further real overlap turns up, after the containment test. Exactly
        // kMaxOverlapFindings pairs are therefore listed without the closing note, and one more
        // adds it. The flag ends the outer loop too.
        left_out = true;
        break;
      }
      ++reported;
      // The two sectors given are the first and last that both partitions claim: for 100-199 and
      // 150-249 they are 150 and 199.
      Add(map, Severity::kError, "partitions-overlap",
          PartitionName(a) + " (" + Dec(a.start) + "-" + Dec(a.End()) + ") and " +
              PartitionName(b) + " (" + Dec(b.start) + "-" + Dec(b.End()) + ") overlap.",
          {b.start, std::min(a.End(), b.End())});
    }
  }
  if (left_out) {
    Add(map, Severity::kInfo, "overlaps-left-out",
        "More overlapping pairs were found and not listed.", {});
  }
}

void CheckChains(DiskMap& map) {
  // Each chain gives at most one finding for how it ended and, apart from that, one for its
  // unsigned records, so a loop and a missing signature can both be reported for the same chain.
  for (const ChainSummary& chain : map.chains) {
    const std::string which = "The chain of extended partition " + std::to_string(chain.slot);
    switch (chain.end) {
      case ChainEnd::kLastRecord:
      case ChainEnd::kStartPastDisk:  // the partition itself is reported past the end
        break;
      case ChainEnd::kLoop:
        Add(map, Severity::kError, "chain-loop", which + " " + ChainEndText(chain) + ".",
            {chain.stop_position});
        break;
      case ChainEnd::kLinkOutside:
        Add(map, Severity::kError, "chain-link-outside", which + " " + ChainEndText(chain) + ".",
            {chain.stop_position});
        break;
      case ChainEnd::kLinkPastDisk:
        Add(map, Severity::kError, "chain-link-past-end", which + " " + ChainEndText(chain) + ".",
            {chain.stop_position});
        break;
      case ChainEnd::kLimit:
        Add(map, Severity::kWarning, "chain-limit", which + " " + ChainEndText(chain) + ".",
            {chain.stop_position});
        break;
      case ChainEnd::kReadError:
        // A record not read because the disk went away is the disk-gone finding's.
        if (!chain.disk_gone) {
          Add(map, Severity::kError, "chain-read-error",
              which + " " + ChainEndText(chain) + ": " + ErrnoText(chain.read_error) + ".",
              {chain.stop_position}, chain.read_error);
        }
        break;
      case ChainEnd::kNoSignature:  // ebr-signature-missing below names the record
        break;
      case ChainEnd::kStartsAtSectorZero:
        // Has its own wording, without ChainEndText, since no walk took place and there is no stop
        // position to name.
        Add(map, Severity::kError, "extended-at-sector-zero",
            "Extended partition " + std::to_string(chain.slot) +
                " starts at sector 0, the MBR itself; its chain was not walked.",
            {0});
        break;
    }
    if (!chain.unsigned_records.empty()) {
      // At most 16 record sectors go with the finding, to keep it short on a long chain, while the
      // text gives the full count: 40 unsigned records are counted as 40 and listed as 16.
      std::vector<uint64_t> sectors(
          chain.unsigned_records.begin(),
          chain.unsigned_records.begin() +
              static_cast<std::ptrdiff_t>(std::min<size_t>(chain.unsigned_records.size(), 16)));
      Add(map, Severity::kWarning, "ebr-signature-missing",
          which + " has " + std::to_string(chain.unsigned_records.size()) +
              " extended boot record(s) without the signature 55h AAh.",
          std::move(sectors));
    }
  }
}

// A logical partition must lie inside the extended partition whose chain holds it.
void CheckLogicalsInside(DiskMap& map) {
  // These pointers stay valid because the loops below only append to map.findings; adding to
  // map.partitions here would leave them dangling.
  std::vector<const MapPartition*> extended;
  for (const MapPartition& p : map.partitions) {
    if (p.scheme == PartitionScheme::kExtended)
      extended.push_back(&p);
  }
  for (const MapPartition& p : map.partitions) {
    if (p.scheme != PartitionScheme::kLogical)
      continue;
    // The boot record and the data must lie in the same extended partition; testing the data alone
    // would accept a logical whose record sits in another one. With an extended partition at
    // 1000-1999, a record at 1500 and data at 1563-2100, the end is outside and it is reported. An
    // empty extended partition holds nothing.
    const bool inside = std::any_of(extended.begin(), extended.end(), [&p](const MapPartition* e) {
      return e->size > 0 && p.table_sector >= e->start && p.table_sector <= e->End() &&
             p.start >= e->start && p.End() <= e->End();
    });
    if (!inside) {
      Add(map, Severity::kError, "logical-outside-extended",
          PartitionName(p) + " (" + Dec(p.start) + "-" + Dec(p.End()) +
              ") lies outside its extended partition.",
          {p.table_sector, p.start});
    }
  }
}

void CheckGptCopy(DiskMap& map, const GptCopy& copy, bool primary) {
  const std::string name = CopyName(primary);
  // Not read is not missing; the disk-gone finding says why.
  if (!copy.header && map.GoneBefore(copy.read_error))
    return;
  if (!copy.header) {
    // ENXIO, the error for an address the device does not have, counts as no header there rather
    // than as a failed read, so that finding carries no error number.
    if (copy.read_error != 0 && copy.read_error != ENXIO) {
      Add(map, Severity::kError, "gpt-header-unreadable",
          "The " + name + " GPT header at sector " + Dec(copy.lba) +
              " could not be read: " + ErrnoText(copy.read_error) + ".",
          {copy.lba}, copy.read_error);
    } else {
      Add(map, Severity::kError, primary ? "gpt-primary-missing" : "gpt-backup-missing",
          "No " + name + " GPT header at sector " + Dec(copy.lba) + ".", {copy.lba});
    }
    return;
  }
  const GptHeader& h = *copy.header;
  // Nothing after this can be judged without a usable header size, so the check stops. The faults
  // tested further down are independent of each other, and one copy may give several findings.
  if (!h.header_size_ok) {
    Add(map, Severity::kError, "gpt-header-size",
        "The " + name + " GPT header says it is " + Dec(h.header_size) +
            " bytes long, outside 92 to the sector size; its CRC and array were not read.",
        {copy.lba});
    return;
  }
  if (!h.header_crc_ok) {
    Add(map, Severity::kError, "gpt-header-crc",
        "The " + name + " GPT header's CRC32 is " + Hex(h.header_crc, 8) + "h, its bytes give " +
            Hex(h.computed_header_crc, 8) + "h.",
        {copy.lba});
  }
  // copy.lba is where the header was read, current_lba what it says of itself; they part when a
  // header is copied to another sector without being rewritten.
  if (h.current_lba != copy.lba) {
    Add(map, Severity::kWarning, "gpt-header-location",
        "The " + name + " GPT header at sector " + Dec(copy.lba) + " says it lies at sector " +
            Dec(h.current_lba) + ".",
        {copy.lba});
  }
  // bound is a phrase that ends the sentence, and empty when there is nothing to say. It does not
  // rule out the read and CRC findings below.
  if (!copy.array.bound.empty()) {
    Add(map, Severity::kWarning, "gpt-array-bounded",
        "The " + name + " GPT entry array claims " + Dec(h.entry_count) + " entries of " +
            Dec(h.entry_size) + " bytes; " + copy.array.bound + ".",
        {h.entries_lba});
  }
  // Tested before the plain read error, because the error of a vanished disk is nonzero too and
  // would otherwise be reported as a bad array.
  if (map.GoneBefore(copy.array.read_error)) {
    // Not read: the disk-gone finding says so.
  } else if (copy.array.read_error != 0) {
    Add(map, Severity::kError, "gpt-array-unreadable",
        "The " + name + " GPT entry array at sector " + Dec(h.entries_lba) +
            " could not be read: " + ErrnoText(copy.array.read_error) + ".",
        {h.entries_lba}, copy.array.read_error);
  } else if (copy.array.crc_checked && !copy.array.crc_ok) {
    // Reached only when the CRC was really computed; an array left unchecked is not called wrong.
    Add(map, Severity::kError, "gpt-array-crc",
        "The " + name + " GPT entry array's CRC32 is " + Hex(h.entries_crc, 8) +
            "h, its bytes give " + Hex(copy.array.computed_crc, 8) + "h.",
        {h.entries_lba});
  }
}

void CompareGptCopies(DiskMap& map, const GptTable& gpt) {
  // The fields of an invalid header prove nothing about the other copy, and CheckGptCopy has
  // already judged each copy alone.
  if (!gpt.primary.HeaderValid() || !gpt.backup.HeaderValid())
    return;
  const GptHeader& p = *gpt.primary.header;
  const GptHeader& b = *gpt.backup.header;
  std::vector<std::string> differences;
  if (p.disk_guid != b.disk_guid)
    differences.push_back("disk GUID");
  if (p.first_usable_lba != b.first_usable_lba || p.last_usable_lba != b.last_usable_lba)
    differences.push_back("usable range");
  if (p.entry_count != b.entry_count || p.entry_size != b.entry_size)
    differences.push_back("entry count or size");
  const GptArray& pa = gpt.primary.array;
  const GptArray& ba = gpt.backup.array;
  // When both arrays were read, the CRCs of their actual bytes are compared, which shows a damaged
  // array even if both headers record the same value. If either was not checked, the values stored
  // in the headers have to do.
  const bool both_read = pa.crc_checked && ba.crc_checked;
  if (both_read ? pa.computed_crc != ba.computed_crc : p.entries_crc != b.entries_crc)
    differences.push_back("entry array");
  // Each header must point to where the other was found. With copies at sectors 1 and 999, the
  // primary has to say 999 and the backup 1.
  if (b.backup_lba != gpt.primary.lba || p.backup_lba != gpt.backup.lba)
    differences.push_back("header locations");
  if (!differences.empty()) {
    std::string list;
    for (const auto& d : differences)
      list += (list.empty() ? "" : ", ") + d;
    Add(map, Severity::kError, "gpt-backup-differs",
        "The backup GPT differs from the primary in: " + list + ".",
        {gpt.primary.lba, gpt.backup.lba});
  }
  // Typical of an image that was enlarged: grown from 1000 to 2000 sectors, its backup is still at
  // 999 instead of 1999. A count of 0 is kept out, since taking 1 from it would wrap.
  if (map.sector_count > 0 && gpt.backup.lba != map.sector_count - 1) {
    Add(map, Severity::kWarning, "gpt-backup-not-at-end",
        "The backup GPT header lies at sector " + Dec(gpt.backup.lba) +
            ", not at the disk's last sector " + Dec(map.sector_count - 1) + ".",
        {gpt.backup.lba});
  }
}

// Judges the listed GPT partitions by the usable range of the header they were taken from, so the
// caller passes the chosen copy, be it primary or backup.
void CheckGptEntries(DiskMap& map, const GptHeader& header) {
  for (const MapPartition& p : map.partitions) {
    if (p.scheme != PartitionScheme::kGpt)
      continue;
    // A GPT entry stores its first and last sector, both included, so the smallest valid one holds
    // one sector. Size 0 is left for an end before the start and must be caught before End() is
    // used.
    if (p.size == 0) {
      Add(map, Severity::kError, "gpt-entry-reversed", PartitionName(p) + " ends before it starts.",
          {p.start});
    } else if (p.start < header.first_usable_lba || p.End() > header.last_usable_lba) {
      Add(map, Severity::kError, "gpt-entry-outside-usable",
          PartitionName(p) + " (" + Dec(p.start) + "-" + Dec(p.End()) +
              ") lies outside the usable sectors " + Dec(header.first_usable_lba) + "-" +
              Dec(header.last_usable_lba) + ".",
          {p.start, p.End()});
    }
  }
}

void CheckProtectiveMbr(DiskMap& map) {
  if (!map.mbr_signature) {
    Add(map, Severity::kWarning, "gpt-no-protective-mbr",
        "The disk has a GPT but sector 0 holds no MBR to protect it.", {0});
    return;
  }
  // Only the first EEh slot is looked at.
  const auto slot = std::find_if(map.mbr_slots.begin(), map.mbr_slots.end(),
                                 [](const MbrSlot& s) { return s.type == kProtectiveMbrType; });
  if (slot == map.mbr_slots.end()) {
    Add(map, Severity::kWarning, "gpt-no-protective-mbr",
        "The disk has a GPT but its MBR has no EEh entry; the MBR's partitions are shown.", {0});
    return;
  }
  // Below two sectors there is nothing after sector 0 to cover, and a count of 0 would wrap in the
  // subtraction that follows.
  if (map.size_error != 0 || map.sector_count < 2)
    return;
  // The slot's size field has 32 bits, so larger disks are covered up to its maximum: 1000 sectors
  // call for 999, 8000000000 sectors for 4294967295.
  const uint64_t expected = std::min<uint64_t>(map.sector_count - 1, 0xFFFFFFFF);
  // A hybrid MBR's EEh entry covers only the GPT's own sectors, by design.
  if (map.table_kind == TableKind::kGpt && (slot->start != 1 || slot->size != expected)) {
    // The end is added up in 64 bits: start 1 with size 4294967295 would wrap to 0 in 32 bits. A
    // size of 0 gives the start itself as the end.
    Add(map, Severity::kWarning, "protective-mbr-size",
        "The protective MBR entry covers sectors " + Dec(slot->start) + " to " +
            Dec(uint64_t{slot->start} + slot->size - (slot->size > 0 ? 1 : 0)) +
            ", not the whole disk from sector 1 (" + Dec(expected) + " sectors).",
        {0});
  }
}

void CheckHybridEntries(DiskMap& map) {
  for (size_t i = 0; i < map.mbr_slots.size(); ++i) {
    const MbrSlot& s = map.mbr_slots[i];
    // Unused slots and the protective entry mirror no partition by nature.
    if (s.type == 0 || s.type == kProtectiveMbrType)
      continue;
    // Start and size must both be equal. A slot at 2048 with 1000 sectors does not match a GPT
    // partition at 2048 with 1001.
    const bool mirrored =
        std::any_of(map.partitions.begin(), map.partitions.end(), [&s](const MapPartition& p) {
          return p.scheme == PartitionScheme::kGpt && p.start == s.start && p.size == s.size;
        });
    if (!mirrored) {
      Add(map, Severity::kWarning, "hybrid-entry-mismatch",
          "Hybrid MBR entry " + std::to_string(i + 1) + " (" + Dec(s.start) + ", " + Dec(s.size) +
              " sectors) matches no GPT partition.",
          {s.start});
    }
  }
}

// Needs map.gpt to be set. The MBR is judged first, then each copy alone, then the two against
// each other, and last the entries, which need a chosen header.
void CheckGpt(DiskMap& map) {
  const GptTable& gpt = *map.gpt;
  if (map.table_kind == TableKind::kGpt || map.table_kind == TableKind::kHybrid) {
    CheckProtectiveMbr(map);
  } else if (map.table_kind == TableKind::kMbr) {
    // Here the MBR's partitions are the ones listed, so the GPT gets no further checks; judging
    // its entries would say nothing of the partitions shown.
    CheckProtectiveMbr(map);
    return;
  }
  CheckGptCopy(map, gpt.primary, true);
  CheckGptCopy(map, gpt.backup, false);
  CompareGptCopies(map, gpt);
  if (gpt.source == GptSource::kBackup) {
    Add(map, Severity::kWarning, "gpt-from-backup",
        "The partitions are read from the backup GPT at sector " + Dec(gpt.backup.lba) + ".",
        {gpt.backup.lba});
  } else if (gpt.source == GptSource::kNone && !map.GoneBefore(gpt.primary.read_error) &&
             !map.GoneBefore(gpt.backup.read_error)) {
    // Held back when either header went unread because the disk was gone: a header nobody read
    // cannot be called invalid.
    Add(map, Severity::kError, "gpt-unusable",
        "Neither GPT header is valid; no GPT partition is listed.", {1});
  }
  // Null when neither copy can be used; there is then no usable range to hold the entries against.
  if (const GptCopy* chosen = gpt.Chosen())
    CheckGptEntries(map, *chosen->header);
  if (map.table_kind == TableKind::kHybrid)
    CheckHybridEntries(map);
}

void CheckFileSystem(DiskMap& map, const MapPartition& p, const FileSystemInfo& fs) {
  const std::string what = PartitionName(p) + "'s " + (fs.decoder.empty() ? fs.type : fs.decoder);
  // The optional results have three states: unset means not known and gives no finding, and only
  // an explicit false is reported. The checksum and backup tests below follow the same rule.
  if (fs.boot_signature_ok && !*fs.boot_signature_ok) {
    Add(map, Severity::kWarning, "boot-signature-missing", what + " has no boot signature 55h AAh.",
        {p.start});
  }
  if (fs.volume_sectors && *fs.volume_sectors > p.size) {
    Add(map, Severity::kError, "fs-larger-than-partition",
        what + " spans " + Dec(*fs.volume_sectors) + " sectors, more than the partition's " +
            Dec(p.size) + ".",
        {p.start, p.End()});
  }
  // A logical partition's boot record may count from its extended boot record instead.
  const bool relative_ok = p.scheme == PartitionScheme::kLogical && fs.hidden_sectors &&
                           *fs.hidden_sectors == p.start - p.table_sector;
  // With an extended boot record at 2048 and its logical partition at 2111, both 2111 and 63 (2111
  // - 2048) are accepted; any other value is reported.
  if (fs.hidden_sectors && *fs.hidden_sectors != p.start && !relative_ok) {
    Add(map, Severity::kWarning, "hidden-sectors-mismatch",
        what + " says it starts at sector " + Dec(*fs.hidden_sectors) + ", the table at " +
            Dec(p.start) + ".",
        {p.start});
  }
  if (fs.boot_checksum_ok && !*fs.boot_checksum_ok) {
    // The text counts sectors within the boot region, the finding's list counts them on the disk:
    // a partition at 2048 gives 2059.
    Add(map, Severity::kError, "exfat-boot-checksum",
        what + ": the boot region's checksum does not match its sector 11.", {p.start + 11});
  }
  if (fs.backup_matches && !*fs.backup_matches) {
    Add(map, Severity::kWarning, "backup-boot-differs",
        what + ": the backup boot record at sector " + Dec(fs.backup_sector.value_or(0)) +
            " differs from the primary.",
        {p.start, fs.backup_sector.value_or(0)});
  }
  // A partition in which nothing was recognised cannot contradict its type, so Found() comes
  // first.
  if (fs.Found() && !FileSystemFitsType(p, fs.type)) {
    Add(map, Severity::kWarning, "type-mismatch",
        PartitionName(p) + " is typed " + p.type + " (" + p.type_name + ") but holds " + fs.type +
            ".",
        {p.start});
  }
}

// The space behind a cut chain is said to be unknown, once a chain.
void CheckUnexamined(DiskMap& map) {
  // Spaces are tied to their chain by the primary slot. All of them count towards the total, but
  // only the first 16 starts are kept: spaces of 100 and 250 sectors in slot 2 become one finding
  // of 350.
  for (const ChainSummary& chain : map.chains) {
    uint64_t sectors = 0;
    std::vector<uint64_t> named;
    for (const UnexaminedSpace& space : map.unexamined) {
      if (space.slot != chain.slot)
        continue;
      sectors += space.size;
      if (named.size() < 16)
        named.push_back(space.start);
    }
    // No space recorded for this chain, so there is nothing unknown to report.
    if (sectors == 0)
      continue;
    // A chain that was never walked has no stop position worth printing.
    const std::string ends = chain.end == ChainEnd::kStartsAtSectorZero
                                 ? "was not walked"
                                 : "ends at sector " + Dec(chain.stop_position);
    Add(map, Severity::kWarning, "chain-not-examined",
        "The chain of extended partition " + std::to_string(chain.slot) + " " + ends + " (" +
            ChainCutReason(chain) + "): " + Dec(sectors) +
            " sectors of the extended partition were not examined; logical partitions may lie "
            "there.",
        std::move(named));
  }
}

// Names up to 16 volumes and counts the rest, so 20 volumes end with "and 4 more". A chain of
// extended boot records has no file system type to print and gets fixed words instead.
std::string LostVolumeNames(const std::vector<const LostVolume*>& volumes) {
  std::string names;
  for (size_t i = 0; i < volumes.size() && i < 16; ++i)
    names += (names.empty() ? "" : ", ") + Dec(volumes[i]->start) + " (" +
             (volumes[i]->extended_boot_records > 0 ? std::string("extended boot records")
                                                    : volumes[i]->filesystem.type) +
             ")";
  if (volumes.size() > 16)
    names += " and " + Dec(uint64_t{volumes.size() - 16}) + " more";
  return names;
}

// Uses the same limit of 16 as LostVolumeNames, so the sectors of a finding are those its text
// names. Change both together.
std::vector<uint64_t> LostVolumeStarts(const std::vector<const LostVolume*>& volumes) {
  std::vector<uint64_t> starts;
  for (size_t i = 0; i < volumes.size() && i < 16; ++i)
    starts.push_back(volumes[i]->start);
  return starts;
}

// File systems where the table lists none: a lost table, or partitions lost from one.
void CheckLostVolumes(DiskMap& map) {
  if (map.lost_volumes.empty())
    return;
  std::vector<const LostVolume*> all;
  for (const LostVolume& volume : map.lost_volumes)
    all.push_back(&volume);
  const std::string where =
      all.size() == 1 ? "a file system starts at sector " : "file systems start at sectors ";
  // kUnknown can also mean that sector 0 was unreadable, but without a GPT AddDiskMapFindings has
  // returned by then. Here it means that sector 0 was read and holds nothing known, which is what
  // the text below claims.
  const bool no_table =
      !map.gpt && (map.table_kind == TableKind::kBlank || map.table_kind == TableKind::kUnknown);
  if (no_table) {
    const std::string sector_zero = map.table_kind == TableKind::kBlank
                                        ? "Sector 0 is blank"
                                        : "Sector 0 holds no boot signature 55h AAh";
    Add(map, Severity::kWarning, "partition-table-lost",
        sector_zero + " yet " + where + LostVolumeNames(all) +
            ": the partition table was lost. --scan (the Search tab) proposes one from what it "
            "finds; nothing is written.",
        LostVolumeStarts(all));
    return;
  }
  Add(map, Severity::kWarning, "volume-in-free-space",
      "In space no partition takes, " + where + LostVolumeNames(all) +
          ": a partition lost from the table? --scan (the Search tab) proposes partitions for "
          "it; nothing is written.",
      LostVolumeStarts(all));
}

// Every sector that failed is named: by the structure it holds where a finding above did not
// already, and the disk that went away is said so.
void CheckReadState(DiskMap& map) {
  // Gathers the sectors that earlier findings already explain as failed reads. This is why the
  // function must run after the other checks: a read finding added later would be repeated as a
  // plain unreadable sector.
  std::vector<uint64_t> named;
  for (const Finding& f : map.findings) {
    if (f.error_number != 0)
      named.insert(named.end(), f.sectors.begin(), f.sectors.end());
  }
  for (const MapPartition& p : map.partitions) {
    // After the disk went away every read fails alike; the one finding below says why.
    if (!p.filesystem || p.filesystem->read_error == 0 || map.gone_error != 0)
      continue;
    const FileSystemInfo& fs = *p.filesystem;
    Add(map, Severity::kError, "boot-record-unreadable",
        "The boot record of " + PartitionName(p) + " at sector " + Dec(fs.read_sector) +
            " could not be read: " + ErrnoText(fs.read_error) + ".",
        {fs.read_sector}, fs.read_error);
    // Recorded so that the loop over unreadable runs does not name this sector again.
    named.push_back(fs.read_sector);
  }
  for (const UnreadableRange& run : map.unreadable) {
    const bool already = std::any_of(
        named.begin(), named.end(), [&run](uint64_t s) { return s >= run.first && s <= run.last; });
    // Only a run of one sector is dropped as already named. A run of 2048-2055 is still listed
    // when 2048 was named, because the other seven would go unmentioned.
    if (already && run.Count() == 1)
      continue;
    Add(map, Severity::kError, "sectors-unreadable",
        (run.Count() == 1 ? "Sector " + Dec(run.first)
                          : "Sectors " + Dec(run.first) + "-" + Dec(run.last)) +
            " could not be read: " + ErrnoText(run.error_number) + ".",
        run.Count() == 1 ? std::vector<uint64_t>{run.first}
                         : std::vector<uint64_t>{run.first, run.last},
        run.error_number);
  }
  // Covers a count that came without ranges, so that the failed reads are not passed over in
  // silence.
  if (map.unreadable_sectors > 0 && map.unreadable.empty()) {
    Add(map, Severity::kError, "sectors-unreadable",
        Dec(map.unreadable_sectors) + " sectors could not be read.", {});
  }
  if (map.gone_error != 0) {
    Add(map, Severity::kError, "disk-gone",
        "The disk went away at sector " + Dec(map.gone_at) + " (" + ErrnoText(map.gone_error) +
            "); what follows it was not read.",
        {map.gone_at}, map.gone_error);
  }
}

}  // namespace

// Turns a finished map into findings. The map's other fields must be filled in first, as the
// checks read them and change only map.findings. It appends without clearing, so a second call
// would list everything twice.
void AddDiskMapFindings(DiskMap& map) {
  // When opening failed, sector_zero_error carries the reason. This is tested first so that the
  // failure is not reported as a bad sector 0.
  if (map.open_failed) {
    Add(map, Severity::kError, "open-failed",
        "The disk could not be opened: " + ErrnoText(map.sector_zero_error) + ".", {},
        map.sector_zero_error);
  } else if (map.sector_zero_error != 0) {
    Add(map, Severity::kError, "sector-zero-unreadable",
        "Sector 0 could not be read: " + ErrnoText(map.sector_zero_error) + ".", {0},
        map.sector_zero_error);
  }
  if (map.sector_zero_error != 0) {
    // Without sector 0 and without a GPT there is no table to check, so only the failed reads are
    // reported. A GPT has its own sectors, and with one the checks go on.
    if (!map.gpt) {
      CheckReadState(map);
      return;
    }
  } else if (map.table_kind == TableKind::kUnknown) {
    Add(map, Severity::kInfo, "no-table",
        "Sector 0 holds neither a partition table nor a boot record.", {0});
  }
  CheckExtents(map);
  CheckOverlaps(map);
  CheckChains(map);
  CheckLogicalsInside(map);
  if (map.gpt) {
    CheckGpt(map);
  } else if (std::any_of(map.mbr_slots.begin(), map.mbr_slots.end(),
                         [](const MbrSlot& slot) { return slot.type == kProtectiveMbrType; })) {
    // Reported only for an EEh slot; a plain MBR disk without a GPT is normal and passes without a
    // finding.
    Add(map, Severity::kError, "gpt-missing",
        "The MBR has a GPT protective entry (EEh) but there is no GPT header at sector 1 nor at "
        "the disk's last sector.",
        {0, 1});
  }
  for (const MapPartition& p : map.partitions) {
    // A partition that was not probed has no file system information and is skipped.
    if (p.filesystem)
      CheckFileSystem(map, p, *p.filesystem);
  }
  AddAlignmentFindings(map);
  CheckUnexamined(map);
  CheckLostVolumes(map);
  // Kept last because it searches the findings made above for read errors already named.
  CheckReadState(map);
}

}  // namespace bootlens
