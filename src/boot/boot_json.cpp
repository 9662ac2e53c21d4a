// SPDX-License-Identifier: Apache-2.0
#include "boot/boot_json.h"

#include <nlohmann/json.hpp>

#include "diskmap/disk_map_json.h"

namespace bootlens {
namespace {

using nlohmann::json;

// Builds the JSON tree for a finished boot analysis without changing the analysis.
// BootAnalysisJson sets the top-level keys and hands locations, firmware entries and drive
// capacity to helpers, and a location in turn hands its chain to the link helper. Values that may
// be absent are mostly written as null so that their key stays, while a few error details appear
// only when there is something to tell.
json LinkJson(const BootLink& link) {
  json j = {{"text", link.text}, {"holds", link.holds}};
  j["sector"] = link.sector ? json(*link.sector) : json(nullptr);
  j["partition"] = link.partition ? json(*link.partition) : json(nullptr);
  // This key and "deleted" are left out when they do not apply, so a reader has to test for their
  // presence and not for null.
  if (link.read_error != 0)
    j["read_error"] = link.read_error;
  if (link.deleted)
    j["deleted"] = true;
  return j;
}

json LocationJson(const BootLocation& location) {
  json j = {{"place", location.place}, {"sector", location.sector}};
  j["partition"] = location.partition ? json(*location.partition) : json(nullptr);
  // A location that could not be read ends here, without the code keys and without "leads_to":
  // there are no bytes that a family or hash could describe.
  if (location.read_error != 0) {
    j["read_error"] = {{"errno", location.read_error}, {"text", location.read_error_text}};
    return j;
  }
  j["family"] = BootFamilyText(location.code.family);
  j["name"] = location.code.name;
  j["version"] = location.code.version;
  j["code_sha256"] = location.code.sha256;
  j["code_offset"] = location.code.code_offset;
  j["code_bytes"] = location.code.code_bytes;
  json chain = json::array();
  for (const BootLink& link : location.chain)
    chain.push_back(LinkJson(link));
  j["leads_to"] = std::move(chain);
  return j;
}

json FirmwareJson(const FirmwareEntries& firmware) {
  json entries = json::array();
  for (const FirmwareEntry& entry : firmware.entries) {
    json e = {{"name", entry.name}, {"number", entry.number}};
    // The position is written as stored, counting from 0, whereas the text report adds one: the
    // entry with 0 here reads "1. in BootOrder" there.
    e["boot_order_position"] = entry.order_position ? json(*entry.order_position) : json(nullptr);
    // Without a decoded option there is nothing to dereference below, so such an entry carries
    // only its name, number, order position and error.
    if (!entry.option) {
      e["error"] = entry.error;
      entries.push_back(std::move(e));
      continue;
    }
    e["active"] = entry.option->active;
    e["description"] = entry.option->description;
    e["file_path"] = entry.option->file_path;
    e["device_path"] = entry.option->device_path;
    if (!entry.option->device_path_error.empty())
      e["device_path_error"] = entry.option->device_path_error;
    // The signature and start keys exist only for an option that names a hard drive partition.
    if (entry.option->hard_drive) {
      e["partition_signature"] = entry.option->hard_drive->signature;
      e["partition_start"] = entry.option->hard_drive->start;
    }
    e["disk"] = entry.disk.empty() ? json(nullptr) : json(entry.disk);
    e["partition"] = entry.partition ? json(*entry.partition) : json(nullptr);
    // Three states: true, false, and null when presence was not established.
    e["file_present"] = entry.file_present ? json(*entry.file_present) : json(nullptr);
    entries.push_back(std::move(e));
  }
  return {{"boot_order", firmware.boot_order},
          {"entries", std::move(entries)},
          {"error", firmware.error}};
}

// Keeps "not known" (null) apart from a known false.
json OptionalBool(const std::optional<bool>& value) {
  return value ? json(*value) : json(nullptr);
}

// Checked() decides which numbers mean something. An unchecked drive with 1000 user sectors gives
// user_sectors 1000, hidden_sectors null and the reason in not_checked; with 0 user sectors that
// count becomes null too, since 0 then means it was not learned.
json CapacityJson(const DriveCapacity& capacity) {
  return {
      {"checked", capacity.Checked()},
      {"not_checked", capacity.Checked() ? json(nullptr) : json(capacity.not_checked)},
      {"error", capacity.error_number != 0 ? ErrorJson(capacity.error_number) : json(nullptr)},
      {"user_sectors", capacity.user_sectors > 0 || capacity.Checked() ? json(capacity.user_sectors)
                                                                       : json(nullptr)},
      {"native_sectors", capacity.native_sectors ? json(*capacity.native_sectors) : json(nullptr)},
      {"hidden_sectors", capacity.Checked() ? json(capacity.HiddenSectors()) : json(nullptr)},
      {"command", NativeMaxCommandName(capacity.lba48)},
      {"hpa_supported", OptionalBool(capacity.hpa_supported)},
      {"hpa_enabled", OptionalBool(capacity.hpa_enabled)}};
}

}  // namespace

// Expects the verdict fields to be filled already, as JudgeBoot does, because the texts here are
// derived from level, only_path and broken_path_reason.
json BootAnalysisJson(const BootAnalysis& analysis) {
  json j;
  j["verdict"] = BootVerdictLevelText(analysis.level);
  j["verdict_text"] = BootVerdictText(analysis);
  // This key and "broken_path" are null together: both hang on only_path being kNeither.
  j["boots_only_on"] = analysis.only_path == OnlyBootPath::kNeither
                           ? json(nullptr)
                           : json(OnlyBootPathText(analysis.only_path));
  j["broken_path"] = analysis.only_path == OnlyBootPath::kNeither
                         ? json(nullptr)
                         : json(analysis.broken_path_reason);
  j["verdict_lines"] = analysis.verdict;
  json locations = json::array();
  for (const BootLocation& location : analysis.locations)
    locations.push_back(LocationJson(location));
  j["locations"] = std::move(locations);
  json hybrid = json::array();
  for (const HybridEntry& entry : analysis.hybrid) {
    hybrid.push_back(
        {{"slot", entry.slot},
         {"type", entry.type},
         {"start", entry.start},
         {"size", entry.size},
         {"gpt_partition", entry.gpt_partition ? json(*entry.gpt_partition) : json(nullptr)},
         {"agrees", entry.agrees},
         {"text", entry.text}});
  }
  j["hybrid_mbr"] = std::move(hybrid);
  json esps = json::array();
  for (const EspReport& esp : analysis.esps) {
    // A fresh array for each partition, since the previous one has been moved into its report.
    json loaders = json::array();
    for (const EspLoader& loader : esp.loaders)
      loaders.push_back({{"path", loader.path},
                         {"size", loader.size},
                         {"pe_image", loader.pe_image},
                         {"fallback", loader.fallback}});
    esps.push_back({{"partition", esp.partition},
                    {"sector", esp.start},
                    {"partition_guid", esp.partition_guid},
                    {"filesystem", esp.filesystem},
                    {"fat_bits", esp.fat_bits},
                    {"efi_directory", esp.efi_directory},
                    {"error", esp.error},
                    {"loaders", std::move(loaders)}});
  }
  j["esps"] = std::move(esps);
  // Null means that no firmware data is attached; data with no entries still gives an object with
  // an empty array.
  j["firmware_entries"] = analysis.firmware ? FirmwareJson(*analysis.firmware) : json(nullptr);
  j["drive_capacity"] = analysis.capacity ? CapacityJson(*analysis.capacity) : json(nullptr);
  json findings = json::array();
  for (const Finding& finding : analysis.findings)
    findings.push_back(FindingJson(finding));
  j["findings"] = std::move(findings);
  return j;
}

}  // namespace bootlens
