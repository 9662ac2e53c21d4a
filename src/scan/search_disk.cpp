// SPDX-License-Identifier: Apache-2.0
#include "scan/search_disk.h"

#include <algorithm>
#include <cerrno>

#include "diskio/blkid_superblock_probe.h"
#include "diskmap/build_disk_map.h"
#include "scan/found_tables.h"
#include "scan/resolve_finds.h"
#include "scan/sfdisk_proposal.h"
#include "scan/structure_scan.h"

namespace bootlens {
namespace {

// GPT headers that do not lie at the LBA they name were mostly written for 4096-byte sectors
// and are read in 512-byte ones: every sector of the table would be off.
void NoteStrayGptHeaders(const DiskContext& disk, const std::vector<ScannedStructure>& structures,
                         ScanResult& result) {
  // For a GPT header, variant 0 means that it does not lie at its own LBA; one such header is
  // enough for the note.
  size_t stray_gpt = 0;
  for (const ScannedStructure& s : structures)
    stray_gpt += s.kind == StructureKind::kGptHeader && s.variant == 0 ? 1 : 0;
  if (stray_gpt > 0 && disk.logical_sector_size == 512)
    result.notes.push_back(
        "GPT headers that do not lie at the LBA they name: the disk may have been partitioned "
        "with 4096-byte sectors (try --sector-size 4096)");
}

}  // namespace

// Runs in fixed stages: check the range, scan, sort, read the tables, resolve the finds, then
// propose a table from them. Each stage uses what the one before produced. The observer is passed
// only to the scan, so the later stages report no progress to it.
ScanResult SearchDisk(const DiskContext& disk, const ScanOptions& options, ScanObserver* observer) {
  ScanResult result;
  result.location = disk.location;
  result.sector_size = disk.logical_sector_size;
  result.disk_sectors = disk.SectorCount();
  result.deep = options.deep;
  const ScanRange range = ResolveScanRange(disk, options);
  // A bad range ends the search before any scanning; the result then holds only the disk's facts,
  // the error and its reason.
  if (!range.error.empty()) {
    result.open_error = EINVAL;
    result.notes.push_back(range.error);
    return result;
  }
  StructureScan scan = ScanStructures(disk, range, options, observer);
  // Puts the structures in disk order before the tables and finds are worked out from them. The
  // stable sort keeps the scan's order for several structures in one sector.
  std::stable_sort(
      scan.structures.begin(), scan.structures.end(),
      [](const ScannedStructure& a, const ScannedStructure& b) { return a.at < b.at; });
  result.first_sector = scan.first;
  result.last_sector = scan.last;
  result.scanned_sectors = scan.scanned_sectors;
  result.read_sectors = scan.read_sectors;
  result.seconds = scan.seconds;
  result.cancelled = scan.cancelled;
  // A scan error does not end the function: the structures met so far still go through the stages
  // below, so a result can hold both an error and finds.
  result.open_error = scan.open_error;
  result.gone_error = scan.gone_error;
  result.gone_at = scan.gone_at;
  result.ended_early = scan.ended_early;
  // Kept and discarded structures together: 100000 kept and 20 past the limit give 100020 seen.
  result.structures_seen = scan.structures.size() + scan.structures_not_kept;
  result.structures_not_kept = scan.structures_not_kept;
  // The second argument is a count, and both ends are included: sectors 0 to 4095 make 4096.
  result.unreadable = disk.unreadable->RangesIn(range.first, range.last - range.first + 1);
  for (const UnreadableRange& r : result.unreadable)
    result.unreadable_sectors += r.Count();

  // The disk's own table, as the disk map reads it; a disk that went away has none to give.
  const DiskMap live = result.gone_error == 0 ? BuildDiskMap(disk) : DiskMap{};
  const FoundTables tables = ReadFoundTables(disk, scan.structures);
  result.tables = tables.rows;
  result.tables_not_listed = tables.rows_not_listed;
  // Stays null for a scripted disk or one that went away, so ResolveFinds must accept a null
  // prober. This function owns it and lends only the raw pointer.
  std::unique_ptr<SuperblockProber> prober;
  if (disk.kind != DriveKind::kScripted && result.gone_error == 0)
    prober = std::make_unique<SuperblockProber>(disk.location);
  ResolvedFinds finds =
      ResolveFinds(disk, scan.structures, tables, live, prober.get(), options.deep);
  // The finds must be moved before the proposal is made, because ProposeSfdiskScript reads them
  // from the result.
  result.found = std::move(finds.found);
  result.dropped = std::move(finds.dropped);
  result.dropped_not_listed = finds.dropped_not_listed;
  NoteStrayGptHeaders(disk, scan.structures, result);
  ProposalFacts facts;
  // A leftover GPT does not count as seen and its disk GUID is withheld below, so it neither
  // decides the label by this flag nor gives the new table its id.
  facts.gpt_seen = tables.gpt_seen && !tables.gpt_leftover;
  facts.mbr_seen = tables.mbr_seen;
  facts.protective_mbr = tables.protective_mbr;
  facts.extended = tables.extended;
  facts.disk_guid = tables.gpt_leftover ? "" : tables.disk_guid;
  facts.disk_signature = tables.disk_signature;
  facts.live_table = live.table_kind;
  facts.sector_size = disk.logical_sector_size;
  facts.disk_sectors = disk.SectorCount();
  SfdiskProposal proposal = ProposeSfdiskScript(result.found, facts);
  result.proposed_label = proposal.label;
  result.proposed_sfdisk = std::move(proposal.script);
  result.proposal_notes = std::move(proposal.notes);
  return result;
}

}  // namespace bootlens
