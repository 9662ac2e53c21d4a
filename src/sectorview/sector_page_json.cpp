#include "sectorview/sector_page_json.h"

#include <nlohmann/json.hpp>

namespace bootlens {
namespace {

std::string HexBytes(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0xF];
  }
  return text;
}

}  // namespace

nlohmann::json SectorPageJson(const SectorPage& page, uint32_t sector_size) {
  nlohmann::json json = {{"lba", page.lba}, {"byte_offset", page.lba * sector_size}};
  if (!page.Read()) {
    json["error"] = {{"errno", page.read_error}, {"text", page.error_text}};
    return json;
  }
  json["hex"] = HexBytes(page.bytes);
  if (!page.structure.Recognised()) {
    json["structure"] = nullptr;
    return json;
  }
  nlohmann::json fields = nlohmann::json::array();
  for (const StructureField& field : page.structure.fields) {
    fields.push_back({{"name", field.name},
                      {"offset", field.offset},
                      {"length", field.length},
                      {"raw", HexBytes(field.raw)},
                      {"value", field.value},
                      {"check", FieldCheckText(field.check)},
                      {"note", field.check_note}});
  }
  json["structure"] = {{"name", page.structure.name}, {"fields", std::move(fields)}};
  return json;
}

}  // namespace bootlens
