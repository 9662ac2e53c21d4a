// SPDX-License-Identifier: Apache-2.0
#include "diskmap/disk_map_json.h"

#include <nlohmann/json.hpp>

#include "diskio/system_error.h"

namespace bootlens {
namespace {

using nlohmann::json;

// Most keys are written only when their value is known, so a reader must expect them to be absent.
// "type" and "label" are the exceptions: an unrecognised type is null, and an empty label stays an
// empty string.
json FileSystemJson(const FileSystemInfo& fs) {
  json j = json::object();
  j["type"] = fs.type.empty() ? json(nullptr) : json(fs.type);
  if (!fs.version.empty())
    j["version"] = fs.version;
  j["label"] = fs.label;
  if (!fs.uuid.empty())
    j["uuid"] = fs.uuid;
  if (!fs.serial.empty())
    j["serial"] = fs.serial;
  if (!fs.decoder.empty()) {
    j["decoder"] = fs.decoder;
    json fields = json::object();
    // Fields are keyed by name, so a repeated name keeps only its last value. The JSON object
    // sorts its keys and does not keep the decoder's order.
    for (const auto& field : fs.fields)
      fields[field.name] = field.value;
    j["fields"] = fields;
  }
  if (fs.volume_sectors)
    j["volume_sectors"] = *fs.volume_sectors;
  if (fs.hidden_sectors)
    j["hidden_sectors"] = *fs.hidden_sectors;
  // The test asks whether the check was made at all, not how it came out: a failed check is still
  // written, as false. The same holds for the checksum and the backup comparison below.
  if (fs.boot_signature_ok)
    j["boot_signature_ok"] = *fs.boot_signature_ok;
  if (fs.boot_checksum_ok)
    j["boot_checksum_ok"] = *fs.boot_checksum_ok;
  if (fs.backup_matches) {
    // The backup's sector is written only along with a comparison result, and as 0 if the sector
    // itself was not recorded.
    j["backup_sector"] = fs.backup_sector.value_or(0);
    j["backup_matches"] = *fs.backup_matches;
  }
  if (!fs.probe_note.empty())
    j["probe_note"] = fs.probe_note;
  if (fs.read_error != 0) {
    j["read_error"] = ErrorJson(fs.read_error);
    // The error object must be assigned first; the sector is then added to it beside "errno" and
    // "text".
    j["read_error"]["sector"] = fs.read_sector;
  }
  if (fs.disk_gone)
    j["not_read"] = "the disk went away";
  return j;
}

// Builds the keys common to all schemes, then those that depend on the scheme. "end" is the
// inclusive last sector, and sizes are counted in sectors, not bytes.
json PartitionJson(const MapPartition& p) {
  json j = {{"number", p.number},       {"scheme", PartitionSchemeText(p.scheme)},
            {"start", p.start},         {"end", p.End()},
            {"size", p.size},           {"type", p.type},
            {"type_name", p.type_name}, {"flags", p.flags}};
  j["table_sector"] = p.table_sector;
  if (!p.device.empty())
    j["device"] = p.device;
  // GPT entries are identified by name and GUID, the MBR schemes by their numeric type code, so a
  // reader should look at "scheme" before using these keys.
  if (p.scheme == PartitionScheme::kGpt) {
    j["name"] = p.name;
    j["guid"] = p.guid;
  } else {
    j["type_code"] = p.mbr_type;
  }
  // Null means that no file system information is held for the partition; an object whose "type"
  // is null means there is information but no type was recognised.
  j["filesystem"] = p.filesystem ? FileSystemJson(*p.filesystem) : json(nullptr);
  return j;
}

json GptCopyJson(const DiskMap& map, const GptCopy& copy) {
  // "present" has three states: null when the disk went away first, false when there is no header,
  // true when one was decoded. The header's keys and "array" follow only for true.
  json j = {{"lba", copy.lba}};
  if (copy.read_error != 0)
    j["read_error"] = ErrorJson(copy.read_error);
  if (!copy.header && map.GoneBefore(copy.read_error)) {
    // Neither present nor absent: nobody looked.
    j["present"] = nullptr;
    j["not_read"] = map.GoneText();
    return j;
  }
  // A "read_error" written above can stand beside this false, so a reader should check it before
  // taking the header as missing.
  if (!copy.header) {
    j["present"] = false;
    return j;
  }
  const GptHeader& h = *copy.header;
  j["present"] = true;
  j["revision"] = h.revision;
  j["header_size"] = h.header_size;
  j["header_crc"] = h.header_crc;
  // A header size out of range makes this false as well, whatever the checksum flag says.
  j["crc_ok"] = h.header_size_ok && h.header_crc_ok;
  j["current_lba"] = h.current_lba;
  j["backup_lba"] = h.backup_lba;
  j["first_usable_lba"] = h.first_usable_lba;
  j["last_usable_lba"] = h.last_usable_lba;
  j["disk_guid"] = GuidText(h.disk_guid);
  j["entries_lba"] = h.entries_lba;
  j["entry_count"] = h.entry_count;
  j["entry_size"] = h.entry_size;
  // "crc" is the value stored in the header. "crc_ok" says something only when "crc_checked" is
  // true, which is why both are written.
  json array = {{"crc", h.entries_crc},
                {"crc_checked", copy.array.crc_checked},
                {"crc_ok", copy.array.crc_ok},
                {"entries_read", copy.array.entries_read},
                {"used_entries", copy.array.used_entries.size()}};
  if (!copy.array.bound.empty())
    array["bound"] = copy.array.bound;
  if (copy.array.read_error != 0)
    array["read_error"] = ErrorJson(copy.array.read_error);
  if (map.GoneBefore(copy.array.read_error))
    array["not_read"] = map.GoneText();
  j["array"] = array;
  return j;
}

// kNone leaves the switch and shares the final return with any value outside the enum.
std::string GptSourceText(GptSource source) {
  switch (source) {
    case GptSource::kPrimary:
      return "primary";
    case GptSource::kBackup:
      return "backup";
    case GptSource::kNone:
      break;
  }
  return "none";
}

json TableJson(const DiskMap& map) {
  json j = {{"kind", TableKindText(map.table_kind)}, {"mbr_signature", map.mbr_signature}};
  // Without the boot signature the bytes of the disk signature mean nothing, so the key is left
  // out rather than written as 0.
  if (map.mbr_signature)
    j["disk_signature"] = map.disk_signature;
  json slots = json::array();
  for (size_t i = 0; i < map.mbr_slots.size(); ++i) {
    const MbrSlot& s = map.mbr_slots[i];
    // Slots are numbered from 1, so index 0 becomes slot 1. Each entry of the array is written,
    // the empty ones too, so positions stay fixed.
    slots.push_back({{"slot", i + 1},
                     {"boot_flag", s.boot_flag},
                     {"type", s.type},
                     {"start", s.start},
                     {"size", s.size}});
  }
  j["mbr_entries"] = slots;
  json chains = json::array();
  for (const ChainSummary& chain : map.chains) {
    chains.push_back({{"slot", chain.slot},
                      {"base", chain.base},
                      {"records", chain.records},
                      {"stop", ChainEndText(chain)},
                      {"stop_sector", chain.stop_position},
                      {"cut", chain.Cut()}});
    // back() is the chain object just appended, so the optional keys land on the right chain.
    if (chain.read_error != 0)
      chains.back()["read_error"] = ErrorJson(chain.read_error);
    if (chain.disk_gone)
      chains.back()["not_read"] = "the disk went away";
  }
  j["chains"] = chains;
  return j;
}

}  // namespace

json ErrorJson(int error_number) {
  return json{{"errno", error_number}, {"text", ErrnoText(error_number)}};
}

json FindingJson(const Finding& finding) {
  json j = {{"severity", SeverityText(finding.severity)},
            {"code", finding.code},
            {"text", finding.text},
            {"sectors", finding.sectors}};
  // Error number 0 means that the finding did not come from a failed read, and "error" is then
  // absent.
  if (finding.error_number != 0)
    j["error"] = ErrorJson(finding.error_number);
  return j;
}

// Assembles the whole document from a finished map and reads nothing from the disk. Lists are
// written even when empty, so a reader can loop over them without testing for the key.
json DiskMapJson(const DiskMap& map) {
  json j = json::object();
  j["location"] = map.location;
  j["block_device"] = map.block_device;
  // How the disk's bytes were had: through which container and with which rescue map.
  j["source"] = {{"container", map.container.empty() ? json(nullptr) : json(map.container)},
                 {"mapfile", map.mapfile.empty() ? json(nullptr) : json(map.mapfile)},
                 {"not_rescued_sectors", map.not_rescued_sectors}};
  if (map.size_error == 0) {
    j["size_bytes"] = map.size_bytes;
  } else {
    // Null keeps an unknown size apart from a real size of 0 bytes; "size_error" then says why.
    j["size_bytes"] = nullptr;
    j["size_error"] = ErrorJson(map.size_error);
  }
  j["sector_size"] = map.logical_sector_size;
  j["physical_sector_size"] = map.physical_sector_size;
  j["sector_size_origin"] = SectorSizeOriginText(map.sector_size_origin);
  j["sector_count"] = map.sector_count;
  if (map.sector_zero_error != 0) {
    j["sector_zero_error"] = ErrorJson(map.sector_zero_error);
    // "open_failed" tells a disk that could not be opened from one that opened but whose sector 0
    // could not be read.
    j["sector_zero_error"]["open_failed"] = map.open_failed;
    if (map.GoneBefore(map.sector_zero_error))
      j["sector_zero_error"]["not_read"] = map.GoneText();
  }
  j["table"] = TableJson(map);
  if (map.gpt) {
    j["gpt"] = {{"source", GptSourceText(map.gpt->source)},
                {"primary", GptCopyJson(map, map.gpt->primary)},
                {"backup", GptCopyJson(map, map.gpt->backup)}};
  } else {
    // Null means that no GPT was decoded into the map. When one was, both copies are written,
    // whichever of them "source" names.
    j["gpt"] = nullptr;
  }
  if (map.sector_zero_filesystem)
    j["sector_zero_filesystem"] = FileSystemJson(*map.sector_zero_filesystem);
  json partitions = json::array();
  for (const MapPartition& p : map.partitions)
    partitions.push_back(PartitionJson(p));
  j["partitions"] = std::move(partitions);
  json gaps = json::array();
  for (const MapGap& gap : map.gaps) {
    gaps.push_back({{"start", gap.start},
                    {"end", gap.End()},
                    {"size", gap.size},
                    {"size_bytes", gap.size * map.logical_sector_size},
                    {"inside_extended", gap.inside_extended}});
  }
  j["gaps"] = std::move(gaps);
  json unexamined = json::array();
  for (const UnexaminedSpace& space : map.unexamined) {
    json entry = {{"start", space.start},
                  {"end", space.End()},
                  {"size", space.size},
                  {"size_bytes", space.size * map.logical_sector_size},
                  {"extended_slot", space.slot}};
    // The chain is matched by slot number. When none matches, as for slot 0, the entry has neither
    // "chain_stop_sector" nor "reason".
    for (const ChainSummary& chain : map.chains) {
      if (chain.slot == space.slot) {
        entry["chain_stop_sector"] = chain.stop_position;
        entry["reason"] = ChainCutReason(chain);
      }
    }
    unexamined.push_back(std::move(entry));
  }
  j["unexamined"] = std::move(unexamined);
  json lost = json::array();
  for (const LostVolume& volume : map.lost_volumes) {
    json entry = {{"start", volume.start}, {"filesystem", FileSystemJson(volume.filesystem)}};
    entry["sectors"] = volume.sectors ? json(*volume.sectors) : json(nullptr);
    // The last sector is inclusive: a volume at 2048 of 8192 sectors ends at 10239. A size of 0
    // gives a null end too, since subtracting 1 would name a sector before the start.
    entry["end"] = volume.sectors && *volume.sectors > 0 ? json(volume.start + *volume.sectors - 1)
                                                         : json(nullptr);
    entry["extended_boot_records"] = volume.extended_boot_records;
    lost.push_back(std::move(entry));
  }
  j["lost_volumes"] = std::move(lost);
  json findings = json::array();
  for (const Finding& f : map.findings)
    findings.push_back(FindingJson(f));
  j["findings"] = std::move(findings);
  json unreadable = json::array();
  for (const UnreadableRange& run : map.unreadable)
    unreadable.push_back(
        {{"first", run.first}, {"last", run.last}, {"error", ErrorJson(run.error_number)}});
  j["unreadable"] = std::move(unreadable);
  j["unreadable_sectors"] = map.unreadable_sectors;
  // Written only when the disk went away during the work; "sector" is the gone_at position the map
  // recorded.
  if (map.gone_error != 0) {
    j["disk_gone"] = ErrorJson(map.gone_error);
    j["disk_gone"]["sector"] = map.gone_at;
  }
  return j;
}

}  // namespace bootlens
