// SPDX-License-Identifier: Apache-2.0
#include "scan/scan_json.h"

#include <nlohmann/json.hpp>

#include "diskmap/disk_map_json.h"

namespace bootlens {
namespace {

using nlohmann::json;

// Turns a finished search result into one JSON object, keeping the order of its lists.
// ScanResultJson fills the object and passes each volume through FindJson, which uses InTableJson
// for the table status. That status mixes types: true for an exact entry, "partly" for an
// overlapping one, false for none. Missing data takes two forms, and readers must handle both:
// some empty texts become null, while error keys and the file system version are left out.
json InTableJson(TableCover cover) {
  switch (cover) {
    case TableCover::kExact:
      return true;
    case TableCover::kPartly:
      return "partly";
    case TableCover::kNone:
      break;
  }
  return false;
}

json FindJson(const ScanFind& f) {
  // The end is inclusive and derived: start 2048 with 204800 sectors gives 206847. A find of zero
  // sectors has its end equal to its start.
  json j = {{"start", f.start},
            {"sectors", f.sectors},
            {"end", f.End()},
            {"size_known", f.size_known},
            {"filesystem", {{"type", f.type}, {"label", f.label}, {"uuid", f.uuid}}},
            {"in_table", InTableJson(f.in_table)},
            {"table_entry", f.table_entry.empty() ? json(nullptr) : json(f.table_entry)},
            {"logical", f.logical},
            {"bootable", f.bootable},
            {"evidence", f.evidence}};
  if (!f.version.empty())
    j["filesystem"]["version"] = f.version;
  return j;
}

}  // namespace

json ScanResultJson(const ScanResult& r) {
  json j = {{"location", r.location},
            {"sector_size", r.sector_size},
            {"first_sector", r.first_sector},
            {"last_sector", r.last_sector},
            {"deep", r.deep},
            {"scanned_sectors", r.scanned_sectors},
            {"read_sectors", r.read_sectors},
            {"seconds", r.seconds},
            {"cancelled", r.cancelled}};
  // Starts as an explicit array, because a default-constructed json is null and a disk without bad
  // ranges would then print null instead of [].
  json unreadable = json::array();
  for (const UnreadableRange& bad : r.unreadable)
    unreadable.push_back(
        {{"first", bad.first}, {"last", bad.last}, {"error", ErrorJson(bad.error_number)}});
  j["unreadable"] = {{"sectors", r.unreadable_sectors}, {"ranges", std::move(unreadable)}};
  if (r.open_error != 0)
    j["error"] = ErrorJson(r.open_error);
  if (r.gone_error != 0) {
    // The error object must be stored first: the sector is added as one more key inside it, so
    // assigning ErrorJson afterwards would erase it.
    j["disk_gone"] = ErrorJson(r.gone_error);
    j["disk_gone"]["sector"] = r.gone_at;
  }
  j["structures_seen"] = r.structures_seen;
  j["structures_not_kept"] = r.structures_not_kept;
  json found = json::array();
  for (const ScanFind& f : r.found)
    found.push_back(FindJson(f));
  j["found"] = std::move(found);
  json dropped = json::array();
  for (const ScanDrop& d : r.dropped)
    dropped.push_back({{"at", d.at}, {"start", d.start}, {"what", d.what}, {"reason", d.reason}});
  j["dropped"] = std::move(dropped);
  j["dropped_not_listed"] = r.dropped_not_listed;
  json tables = json::array();
  for (const ScanTable& t : r.tables)
    tables.push_back({{"at", t.at}, {"what", t.what}, {"detail", t.detail}});
  j["tables"] = std::move(tables);
  j["notes"] = r.notes;
  j["proposed_label"] = r.proposed_label.empty() ? json(nullptr) : json(r.proposed_label);
  j["proposed_sfdisk"] = r.proposed_sfdisk.empty() ? json(nullptr) : json(r.proposed_sfdisk);
  j["proposal_notes"] = r.proposal_notes;
  return j;
}

}  // namespace bootlens
