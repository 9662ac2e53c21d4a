// SPDX-License-Identifier: Apache-2.0
#include "sectorview/sector_page_json.h"

#include <nlohmann/json.hpp>

#include "sectorview/field_list.h"

namespace bootlens {
// Builds the JSON form of a sector page, in one of three shapes. A failed read carries "error" and
// returns before "hex" or "structure" is set; a sector that was read but not recognised has its
// bytes and a null "structure"; a recognised one lists its decoded fields.
nlohmann::json SectorPageJson(const SectorPage& page, uint32_t sector_size) {
  nlohmann::json json = {{"lba", page.lba}, {"byte_offset", page.lba * sector_size}};
  if (!page.Read()) {
    json["error"] = {{"errno", page.read_error}, {"text", page.error_text}};
    return json;
  }
  json["hex"] = LowerHexBytes(page.bytes);
  if (!page.structure.Recognised()) {
    json["structure"] = nullptr;
    return json;
  }
  // Made an array explicitly, so that a structure without fields gives [] and not null, and each
  // push_back adds one object.
  nlohmann::json fields = nlohmann::json::array();
  for (const StructureField& field : page.structure.fields) {
    fields.push_back({{"name", field.name},
                      {"offset", field.offset},
                      {"length", field.length},
                      {"raw", LowerHexBytes(field.raw)},
                      {"value", field.value},
                      {"check", FieldCheckText(field.check)},
                      {"note", field.check_note}});
  }
  json["structure"] = {{"name", page.structure.name}, {"fields", std::move(fields)}};
  return json;
}

}  // namespace bootlens
