// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <array>

#include "health/counter128_text.h"
#include "health/identify_health.h"
#include "health/nvme_health_decode.h"
#include "health/scsi_log_pages.h"
#include "health/smart_attribute_names.h"
#include "health/smart_attributes.h"
#include "health/smart_logs.h"
#include "health/smart_status.h"
#include "health_fixtures.h"

namespace bootlens {
namespace {

using test::AttributeRow;

// Feeds hand-built sectors, log pages and register values to the health decoders and checks the
// decoded fields. Most inputs come from the fixture builders; the SCSI pages are written out byte
// by byte. Besides good data, many tests cut a buffer just short of a field, and the decoder must
// then leave the value empty instead of reading past the end or reporting zero. The decoders are
// called directly, with no drive or command layer between, so a failure here points at the
// decoding itself.
TEST(SmartAttributes, QemuTableDecodesWithNamesThresholdsAndReadings) {
  const auto rows = test::QemuAttributes();
  const auto attributes =
      DecodeSmartAttributes(test::SmartDataSector(rows), test::ThresholdSector(rows));
  ASSERT_EQ(attributes.size(), 7u);
  EXPECT_EQ(attributes[0].name, "Raw_Read_Error_Rate");
  EXPECT_EQ(attributes[0].threshold, 6);
  EXPECT_TRUE(attributes[0].prefailure);
  EXPECT_TRUE(attributes[0].online);
  EXPECT_FALSE(attributes[2].prefailure);  // start/stop count: flags 0002h
  EXPECT_EQ(attributes[4].name, "Power_On_Hours");
  EXPECT_EQ(attributes[4].raw_text, "1 h");
  const AtaAttribute& airflow = attributes[6];
  EXPECT_EQ(airflow.id, 190);
  EXPECT_EQ(airflow.name, "Airflow_Temperature_Cel");
  EXPECT_EQ(airflow.current, 69);
  EXPECT_EQ(airflow.threshold, 50);
  EXPECT_EQ(airflow.raw_value, 0x1F1F001Fu);
  // The raw bytes, lowest first, are 1F 00 1F 1F 00 00. Byte 0 is the current 31, bytes 2 and 3
  // the minimum and maximum. Attribute 194 below spaces them differently, at bytes 2 and 4.
  EXPECT_EQ(airflow.raw_text, "31 \u00B0C (min 31, max 31)");
  for (const auto& row : attributes)
    EXPECT_EQ(row.state, AttributeState::kOk) << row.name;
}

// A value at or below the threshold is failing now, so 36 against 36 already counts. Otherwise a
// worst value below it, 30 against 36, means a failure in the past. A threshold of 0 and the
// unrated values 0 and FEh give no failure, even though 0 is below 36.
TEST(SmartAttributes, StateComesFromValueWorstAndThreshold) {
  struct Case {
    const char* name;
    AttributeRow row;
    AttributeState state;
  } cases[] = {
      {"above", {5, 0x33, 100, 100, 0, 36}, AttributeState::kOk},
      {"at the threshold", {5, 0x33, 36, 36, 12, 36}, AttributeState::kFailingNow},
      {"below", {5, 0x33, 1, 1, 2000, 36}, AttributeState::kFailingNow},
      {"worst below only", {5, 0x33, 90, 30, 0, 36}, AttributeState::kFailedInPast},
      {"threshold zero never fails", {9, 0x32, 1, 1, 0, 0}, AttributeState::kOk},
      {"unrated value FEh", {5, 0x33, 0xFE, 0xFE, 0, 36}, AttributeState::kOk},
      {"unrated value 0", {5, 0x33, 0, 0, 0, 36}, AttributeState::kOk},
  };
  for (const auto& c : cases) {
    const auto attributes =
        DecodeSmartAttributes(test::SmartDataSector({c.row}), test::ThresholdSector({c.row}));
    // The sector has room for more rows, all zero here; entries with ID 0 must be skipped to leave
    // just one.
    ASSERT_EQ(attributes.size(), 1u) << c.name;
    EXPECT_EQ(attributes[0].state, c.state) << c.name;
  }
}

// Raw bytes are little-endian. For ID 9 only the low bytes count: 10h 27h is 2710h, 10000 hours.
// For ID 5 all six form one number: 1 + 2 * 256 + 2^40 = 1099511628289.
TEST(SmartAttributes, RawValueReadings) {
  struct Case {
    uint8_t id;
    std::array<uint8_t, 6> raw;
    const char* text;
  } cases[] = {
      {9, {0x10, 0x27, 0, 0, 0x05, 0x00}, "10000 h"},  // minutes in the upper bytes ignored
      {194, {34, 0, 18, 0, 51, 0}, "34 \u00B0C (min 18, max 51)"},
      {194, {34, 0, 0, 0, 0, 0}, "34 \u00B0C"},
      {194, {60, 0, 18, 0, 51, 0}, "60 \u00B0C"},  // no bracket around 60: no min/max
      {5, {0x01, 0x02, 0, 0, 0, 0x01}, "1099511628289"},
      {197, {0, 0, 0, 0, 0, 0}, "0"},
  };
  // The ID selects the reading and the reading then formats the bytes. The cast makes a failure
  // print the ID as a number, not a character.
  for (const auto& c : cases)
    EXPECT_EQ(RawValueText(SmartRawReading(c.id), c.raw), c.text) << int(c.id);
}

TEST(SmartAttributes, ShortOrMissingSectorsGiveOnlyWholeEntries) {
  const auto rows = test::QemuAttributes();
  const auto data = test::SmartDataSector(rows);
  // Two whole entries and part of a third.
  const auto cut = DecodeSmartAttributes(std::span(data).first(2 + 12 * 2 + 7), {});
  ASSERT_EQ(cut.size(), 2u);
  // With no threshold sector the threshold is empty, not 0, and the state stays ok because there
  // is nothing to compare with.
  EXPECT_FALSE(cut[0].threshold);
  EXPECT_EQ(cut[0].state, AttributeState::kOk);
  EXPECT_TRUE(DecodeSmartAttributes({}, {}).empty());
  // A threshold table cut inside the second entry matches only the first.
  const auto thresholds = test::ThresholdSector(rows);
  // These 15 bytes hold the second entry's ID but not its threshold byte, so a matching ID alone
  // must not yield a threshold.
  const auto half = DecodeSmartAttributes(data, std::span(thresholds).first(2 + 12 + 1));
  EXPECT_EQ(half[0].threshold, 6);
  EXPECT_FALSE(half[1].threshold);
}

TEST(SmartAttributes, ChecksumAndCapabilities) {
  auto data = test::SmartDataSector(test::QemuAttributes());
  EXPECT_TRUE(SmartChecksumOk(data));
  const SmartCapabilities capabilities = DecodeSmartCapabilities(data);
  EXPECT_TRUE(capabilities.self_test);
  EXPECT_TRUE(capabilities.error_logging);
  // Offset 100 lies in an unused row, so no decoded attribute would change; the checksum alone
  // reveals the flipped bit.
  data[100] ^= 1;
  EXPECT_FALSE(SmartChecksumOk(data));
  EXPECT_FALSE(SmartChecksumOk(std::span(data).first(511)));
  // The self-test capability sits in byte 367, past the end of this cut, and counts as not
  // supported.
  EXPECT_FALSE(DecodeSmartCapabilities(std::span(data).first(300)).self_test);
}

TEST(SmartAttributeNames, KnownAndUnknownIds) {
  EXPECT_EQ(SmartAttributeName(5), "Reallocated_Sector_Ct");
  EXPECT_EQ(SmartAttributeName(197), "Current_Pending_Sector");
  EXPECT_EQ(SmartAttributeName(254), "Free_Fall_Sensor");
  // ID 100 falls between known IDs and 255 is the top of the byte range; both get the placeholder
  // name, not an empty one.
  EXPECT_EQ(SmartAttributeName(100), "Unknown_Attribute");
  EXPECT_EQ(SmartAttributeName(255), "Unknown_Attribute");
}

// The high nibble of the status is the outcome: 73h is 7, a failure, and 00h a completed test. One
// of the three entries failed, but the latest result comes from the last one, at 300 hours.
TEST(SmartLogs, SelfTestLogSummary) {
  const auto log =
      test::SelfTestLogSector({{0x01, 0x00, 100}, {0x02, 0x73, 220}, {0x01, 0x00, 300}});
  const auto summary = DecodeSelfTestLog(log);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->entries, 3);
  EXPECT_EQ(summary->failed, 1);
  EXPECT_EQ(summary->latest_result, "completed without error");
  EXPECT_EQ(summary->latest_hours, 300);

  const auto failed_last = DecodeSelfTestLog(test::SelfTestLogSector({{0x02, 0x74, 55}}));
  EXPECT_EQ(failed_last->latest_result, "failed (read element)");

  // Index 0 means no test was logged. The summary itself still exists, with a count of 0 and no
  // latest result.
  const auto empty = DecodeSelfTestLog(test::SelfTestLogSector({}));
  EXPECT_EQ(empty->entries, 0);
  EXPECT_FALSE(empty->latest_result);

  auto bad_index = test::SelfTestLogSector({{0x01, 0x00, 1}});
  // Descriptor 22 would start at 2 + 24 * 21 = 506 and run over the index byte at 508. The log is
  // still decoded, only without a latest result.
  bad_index[508] = 22;  // past the 21 descriptors
  EXPECT_FALSE(DecodeSelfTestLog(bad_index)->latest_result);
  // The first 508 bytes stop right before the index byte, without which there is no summary at
  // all.
  EXPECT_FALSE(DecodeSelfTestLog(std::span(log).first(508)));
}

TEST(SmartLogs, ErrorLogCount) {
  // 513 is 0201h, so reading the two bytes in the wrong order would give 258 and reading one byte
  // would give 1 or 2.
  EXPECT_EQ(DecodeErrorLogCount(test::ErrorLogSector(513)), 513);
  const auto log = test::ErrorLogSector(1);
  // The count occupies bytes 452 and 453, and this cut keeps just the first of them.
  EXPECT_FALSE(DecodeErrorLogCount(std::span(log).first(453)));
}

// Both registers must agree. 4Fh/C2h is a pass and F4h/2Ch an exceeded threshold; a mix such as
// 4Fh/2Ch proves neither and stays unknown.
TEST(SmartStatus, VerdictFromTheRegisters) {
  EXPECT_EQ(VerdictFromReturnStatus(0x4F, 0xC2), HealthVerdict::kPassed);
  EXPECT_EQ(VerdictFromReturnStatus(0xF4, 0x2C), HealthVerdict::kFailed);
  EXPECT_EQ(VerdictFromReturnStatus(0x00, 0x00), HealthVerdict::kUnknown);
  EXPECT_EQ(VerdictFromReturnStatus(0x4F, 0x2C), HealthVerdict::kUnknown);
}

// A word is valid when its top two bits are 01, so 3F61h (00) and FFFFh (11) are both ignored. In
// word 106, 6003h means 2^3 logical sectors per physical one, 8 * 512 = 4096. 5000h instead says
// that words 117..118 give the logical size: 2048 words, 4096 bytes. With no valid size the field
// stays empty, yet the capacity is still counted in 512-byte sectors.
TEST(IdentifyForHealth, WordsCountOnlyWhenMarkedValid) {
  struct Case {
    const char* name;
    uint16_t word83, word87, word106;
    std::optional<bool> supported, enabled;
    std::optional<uint32_t> logical, physical;
    std::optional<uint64_t> capacity;
  } cases[] = {
      {"all valid", 0x7F61, 0x4000, 0x6003, true, true, 512, 4096, 1953525168ull * 512},
      {"nothing valid", 0x3F61, 0x0000, 0x2003, std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, 0x0FFFFFFFull * 512},  // no valid 48-bit bit: the 28-bit count
      {"words 82..84 all ones", 0xFFFF, 0xC000, 0xE003, std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, 0x0FFFFFFFull * 512},
      {"4Kn", 0x7F61, 0x4000, 0x5000, true, true, 4096, 4096, 1953525168ull * 4096},
  };
  for (const auto& c : cases) {
    test::IdentifyWords words = test::SataDisk512e();
    // The size in words 117..118 is present in each case, so a decoder that used it without
    // checking word 106 would report 4096 for the first one.
    words.Word(83, c.word83).Word(87, c.word87).Word(106, c.word106).Dword(117, 2048);
    const auto facts = DecodeIdentifyForHealth(
        std::span<const uint8_t, kIdentifyDataBytes>(words.bytes().data(), kIdentifyDataBytes));
    EXPECT_EQ(facts.smart_supported, c.supported) << c.name;
    EXPECT_EQ(facts.smart_enabled, c.enabled) << c.name;
    EXPECT_EQ(facts.identity.logical_sector_bytes, c.logical) << c.name;
    EXPECT_EQ(facts.identity.physical_sector_bytes, c.physical) << c.name;
    EXPECT_EQ(facts.identity.capacity_bytes, c.capacity) << c.name;
    EXPECT_EQ(facts.identity.model, "WDC WD10EZEX-08WN4A0") << c.name;
    EXPECT_EQ(facts.identity.serial, "WD-WCC6Y7HLE2P4") << c.name;
  }
}

TEST(NvmeHealthDecode, ControllerAndHealthLog) {
  const auto controller = DecodeNvmeController(
      test::NvmeIdentifyPage("Samsung SSD 980 1TB", "S649NX0R123456A", "1B4QFXO7", 0x002538, 1));
  ASSERT_TRUE(controller);
  EXPECT_EQ(controller->model, "Samsung SSD 980 1TB");
  EXPECT_EQ(controller->serial, "S649NX0R123456A");
  EXPECT_EQ(controller->firmware, "1B4QFXO7");
  EXPECT_EQ(controller->ieee_oui, 0x002538u);
  EXPECT_EQ(controller->namespace_count, 1u);
  // This limit stays in kelvin, whereas the temperatures of the health log are converted to
  // Celsius.
  EXPECT_EQ(controller->warning_temperature_kelvin, 343);

  test::NvmeLogValues values;
  // 05h sets bits 0 and 2, which give the two warnings expected below, lowest bit first.
  values.critical_warning = 0x05;
  values.units_read_high = 1;
  values.sensor2_kelvin = 300;
  const auto log = DecodeNvmeHealthLog(test::NvmeHealthLogPage(values));
  ASSERT_TRUE(log);
  EXPECT_EQ(log->composite_celsius, 50);
  EXPECT_EQ(log->available_spare, 100);
  EXPECT_EQ(log->available_spare_threshold, 10);
  EXPECT_EQ(log->percentage_used, 3);
  // Counter128 takes the low half first, so this is 2^64 + 1234567.
  EXPECT_EQ(log->data_units_read, (Counter128{1234567, 1}));
  EXPECT_EQ(log->power_on_hours, (Counter128{8760, 0}));
  EXPECT_EQ(log->error_log_entries, (Counter128{17, 0}));
  EXPECT_EQ(log->warning_temperature_minutes, 12u);
  EXPECT_EQ(log->critical_temperature_minutes, 1u);
  EXPECT_EQ(log->warnings, (std::vector<std::string>{"available spare below its threshold",
                                                     "reliability degraded by media or internal "
                                                     "errors"}));
  ASSERT_EQ(log->sensors.size(), 1u);  // sensor 1 reports 0: absent
  // The number is the sensor's slot in the log, not its place in the list, so it stays 2 although
  // sensor 1 was left out.
  EXPECT_EQ(log->sensors[0].number, 2);
  // Whole degrees: 300 - 273 = 27, just as the composite 323 gives 50.
  EXPECT_EQ(log->sensors[0].celsius, 27);

  const auto page = test::NvmeHealthLogPage({});
  // The eighth and last sensor word ends at byte 215, so 216 bytes are needed.
  EXPECT_FALSE(DecodeNvmeHealthLog(std::span(page).first(215)));
  // The namespace count takes bytes 516..519, so 519 bytes are one too few.
  EXPECT_FALSE(DecodeNvmeController(std::vector<uint8_t>(519, 0)));
}

TEST(Counter128Text, ExactDigitsAndScaledBytes) {
  EXPECT_EQ(DecimalText({0, 0}), "0");
  EXPECT_EQ(DecimalText({18446744073709551615ull, 0}), "18446744073709551615");
  // The first value that needs the high half, followed by the largest possible one, 2^128 - 1.
  EXPECT_EQ(DecimalText({0, 1}), "18446744073709551616");
  EXPECT_EQ(DecimalText({~0ull, ~0ull}), "340282366920938463463374607431768211455");
  EXPECT_EQ(ScaledBytesText({999, 0}, 1), "999 B");
  // 1234567 * 512000 = 632098304000 bytes, shown in decimal units with two places. 999 above stays
  // in bytes because the first step is at 1000.
  EXPECT_EQ(ScaledBytesText({1234567, 0}, 512000), "632.10 GB");
}

// LOG SENSE pages: header (page code, subpage, length), parameters (code, control, length).
TEST(ScsiLogPages, TemperatureAndInformationalExceptions) {
  // The length 12 covers two parameters of 4 header and 2 value bytes: code 0 holds 38 degrees,
  // code 1 the reference of 60.
  const std::vector<uint8_t> temperature = {0x0D, 0,  0, 12, 0,    0, 0x03, 2,
                                            0,    38, 0, 1,  0x03, 2, 0,    60};
  // One parameter with 4 value bytes: the ASC 5Dh, the ASCQ 10h, then a temperature of 41.
  const std::vector<uint8_t> exceptions = {0x2F, 0, 0, 8, 0, 0, 0x03, 4, 0x5D, 0x10, 41, 0};
  ScsiHealth health;
  DecodeTemperaturePage(temperature, health);
  // Both pages fill the same record. The 41 degrees here must not replace the 38 already taken
  // from the temperature page.
  DecodeInformationalExceptionsPage(exceptions, health);
  EXPECT_EQ(health.temperature_celsius, 38);
  EXPECT_EQ(health.reference_temperature_celsius, 60);
  EXPECT_EQ(health.exception_asc, 0x5D);
  EXPECT_EQ(health.exception_ascq, 0x10);

  // Without a temperature page the value in the exceptions page is used.
  ScsiHealth from_exceptions;
  DecodeInformationalExceptionsPage(exceptions, from_exceptions);
  EXPECT_EQ(from_exceptions.temperature_celsius, 41);

  ScsiHealth cut;
  // The first parameter covers bytes 4..9, so nine bytes lose exactly the one holding the
  // temperature.
  DecodeTemperaturePage(std::span(temperature).first(9), cut);  // parameter runs past the end
  DecodeInformationalExceptionsPage(temperature, cut);          // another page
  EXPECT_FALSE(cut.temperature_celsius);
  EXPECT_FALSE(cut.exception_asc);
}

}  // namespace
}  // namespace bootlens
