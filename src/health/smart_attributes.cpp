// SPDX-License-Identifier: Apache-2.0
#include "health/smart_attributes.h"

#include <algorithm>
#include <numeric>

#include "diskio/little_endian.h"
#include "health/smart_attribute_names.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Both sectors: a revision word, then 30 entries of 12 bytes.
constexpr size_t kFirstEntry = 2;
constexpr size_t kEntryBytes = 12;
constexpr size_t kEntryCount = 30;
constexpr size_t kDataSectorBytes = 512;
constexpr size_t kSelfTestCapabilityByte = 367;
constexpr size_t kErrorLoggingByte = 370;

// Values 0 and FEh..FFh are no normalised values: the drive does not rate the attribute.
bool IsRatedValue(uint8_t value) {
  return value >= 1 && value <= 0xFD;
}

// The current value is tested before the worst, so an attribute below its threshold now is not
// reported as a past failure. With threshold 36, current 30 gives kFailingNow, while current 100
// with worst 20 gives kFailedInPast. Reaching the threshold exactly already counts. A missing or
// zero threshold, or an unrated current value, gives kOk whatever the worst value is.
AttributeState StateOf(const AtaAttribute& row) {
  if (!row.threshold || *row.threshold == 0 || !IsRatedValue(row.current))
    return AttributeState::kOk;
  if (row.current <= *row.threshold)
    return AttributeState::kFailingNow;
  if (IsRatedValue(row.worst) && row.worst <= *row.threshold)
    return AttributeState::kFailedInPast;
  return AttributeState::kOk;
}

// Matched by id, not by slot, so the two sectors may list their attributes in different orders.
// The first match wins. An empty span gives nullopt, which StateOf turns into kOk.
std::optional<uint8_t> ThresholdOf(std::span<const uint8_t> thresholds, uint8_t id) {
  for (size_t n = 0; n < kEntryCount; ++n) {
    const size_t at = kFirstEntry + n * kEntryBytes;
    if (at + 2 > thresholds.size())
      break;
    if (thresholds[at] == id)
      return thresholds[at + 1];
  }
  return std::nullopt;
}

}  // namespace

std::string RawValueText(RawReading reading, const std::array<uint8_t, 6>& raw) {
  uint64_t value = 0;
  // The lowest byte comes first, so folding runs from the last byte down: 10h 27h 00h 00h 00h 00h
  // becomes 2710h, or 10000.
  for (size_t i = raw.size(); i-- > 0;)
    value = value << 8 | raw[i];
  switch (reading) {
    case RawReading::kHours:
      // The upper bytes hold minutes or milliseconds on some drives; the hours are below.
      return Dec(uint64_t{ReadLe32(raw.data())}) + " h";
    case RawReading::kTemperature: {
      const uint8_t now = raw[0];
      std::string text = Dec(now) + " \u00B0C";
      // Makers keep the lowest and highest temperature in bytes 2 and 4 or 2 and 3; a pair
      // that does not bracket the current value is something else.
      for (const auto& [low, high] : {std::pair{raw[2], raw[4]}, std::pair{raw[2], raw[3]}}) {
        // A zero bound counts as absent. Bytes 31, 0, 20, 0, 45, 0 fit the first pair and add
        // "(min 20, max 45)"; bytes 31, 0, 20, 45, 0, 0 fail it on the zero and fit the second.
        if (low != 0 && high != 0 && low <= now && now <= high) {
          text += " (min " + Dec(low) + ", max " + Dec(high) + ")";
          break;
        }
      }
      return text;
    }
    case RawReading::kCount:
      break;
  }
  return Dec(value);
}

std::vector<AtaAttribute> DecodeSmartAttributes(std::span<const uint8_t> data,
                                                std::span<const uint8_t> thresholds) {
  std::vector<AtaAttribute> rows;
  for (size_t n = 0; n < kEntryCount; ++n) {
    const size_t at = kFirstEntry + n * kEntryBytes;
    if (at + kEntryBytes > data.size())
      break;
    const uint8_t* entry = data.data() + at;
    // Used slots may follow an unused one, so the scan goes on instead of ending here.
    if (entry[0] == 0)
      continue;
    AtaAttribute row;
    row.id = entry[0];
    row.name = SmartAttributeName(row.id);
    row.flags = ReadLe16(entry + 1);
    row.prefailure = (row.flags & 0x01) != 0;
    row.online = (row.flags & 0x02) != 0;
    row.current = entry[3];
    row.worst = entry[4];
    std::copy_n(entry + 5, row.raw.size(), row.raw.begin());
    for (size_t i = row.raw.size(); i-- > 0;)
      row.raw_value = row.raw_value << 8 | row.raw[i];
    row.threshold = ThresholdOf(thresholds, row.id);
    row.reading = SmartRawReading(row.id);
    row.raw_text = RawValueText(row.reading, row.raw);
    // StateOf reads current, worst and threshold from the row, so it has to come after all three
    // are set.
    row.state = StateOf(row);
    rows.push_back(std::move(row));
  }
  return rows;
}

bool SmartChecksumOk(std::span<const uint8_t> sector) {
  if (sector.size() < kDataSectorBytes)
    return false;
  // The sum starts as an unsigned int so that it can pass 255; 512 bytes add up to at most 130560.
  // Bytes beyond the first 512 are left out.
  const unsigned sum = std::accumulate(sector.begin(), sector.begin() + kDataSectorBytes, 0u);
  return (sum & 0xFF) == 0;
}

SmartCapabilities DecodeSmartCapabilities(std::span<const uint8_t> data) {
  SmartCapabilities capabilities;
  // Each flag checks the length for its own byte, so a sector that ends between the two still
  // yields self_test. A flag out of reach stays false.
  if (data.size() > kSelfTestCapabilityByte)
    capabilities.self_test = (data[kSelfTestCapabilityByte] & 0x10) != 0;
  if (data.size() > kErrorLoggingByte)
    capabilities.error_logging = (data[kErrorLoggingByte] & 0x01) != 0;
  return capabilities;
}

}  // namespace bootlens
