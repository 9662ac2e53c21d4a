// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/options.h"
#include "diskio/drive_catalogue.h"
#include "diskio/scripted_drive_source.h"
#include "health/health_json.h"
#include "health/read_drive_health.h"
#include "health_fixtures.h"
#include "report_run.h"
#include "test_support.h"

namespace bootlens {
namespace {

// Takes the health option from the command line through to the report text and the JSON. Each
// drive is a ScriptedDriveSource whose device answers come from the health fixtures, so no
// hardware is needed. The JSON tests wrap the drive in a disk context, let ReadDriveHealth gather
// the records and hand the result to HealthJson. The report test runs the whole program in process
// and compares its output with and without the option.
TEST(HealthOption, IsParsedAndListedInTheUsage) {
  EXPECT_TRUE(ParseReportOptions({"--health", "disk.img"}).options->health);
  EXPECT_FALSE(ParseReportOptions({"disk.img"}).options->health);
  // The spaces on both sides pin an entry in the option list, not a mention inside a sentence.
  EXPECT_NE(ReportUsage().find("  --health "), std::string::npos);
}

// A FAILED verdict is in the text; the exit status stays about reading sector 0.
TEST(HealthOption, AppendsTheHealthReportAndKeepsTheExitStatus) {
  auto drive = std::make_shared<ScriptedDriveSource>(std::vector<uint8_t>(512), "/dev/sdc");
  // The false argument puts F4h/2Ch in the returned registers, which is what makes the verdict
  // below FAILED.
  drive->SetDevice(test::SataHealthDevice(test::QemuAttributes(), false));
  // Both runs happen while this catalogue is active, so the option is the only difference between
  // them.
  ScopedActiveCatalogue catalogue(test::CatalogueOf({drive}));
  const test::ReportRun plain_run = test::ReportInProcess({});
  const test::ReportRun health_run = test::ReportInProcess({"--health"});
  EXPECT_EQ(health_run.status, plain_run.status);

  const std::string& plain = plain_run.text;
  const std::string& health = health_run.text;
  // Must hold before the substr below, which throws when the health text is shorter than the plain
  // one.
  ASSERT_TRUE(health.starts_with(plain));
  const auto lines = test::SplitLines(health.substr(plain.size()));
  ASSERT_GT(lines.size(), 12u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "Drive health of /dev/sdc");
  // Searched by content, so lines may be added ahead of the verdict without breaking the test.
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Verdict                   : FAILED (S.M.A.R.T. RETURN STATUS: a threshold "
                      "is exceeded)"),
            lines.end());
}

TEST(HealthJson, CarriesTheRecordsUnderStableKeys) {
  auto drive = std::make_shared<ScriptedDriveSource>(std::vector<uint8_t>(512), "/dev/sdb");
  drive->SetDevice(test::SataHealthDevice(test::QemuAttributes()));
  const nlohmann::json ata = HealthJson(ReadDriveHealth(MakeDiskContext(drive)));
  EXPECT_EQ(ata["location"], "/dev/sdb");
  EXPECT_EQ(ata["transport"], "ata");
  EXPECT_EQ(ata["verdict"], "passed");
  EXPECT_EQ(ata["identity"]["model"], "WDC WD10EZEX-08WN4A0");
  EXPECT_EQ(ata["identity"]["capacity_bytes"], 1953525168ull * 512);
  EXPECT_EQ(ata["identity"]["logical_sector_bytes"], 512);
  EXPECT_EQ(ata["ata"]["smart_enabled"], true);
  ASSERT_EQ(ata["ata"]["attributes"].size(), 7u);
  const auto& airflow = ata["ata"]["attributes"][6];
  EXPECT_EQ(airflow["id"], 190);
  EXPECT_EQ(airflow["name"], "Airflow_Temperature_Cel");
  EXPECT_EQ(airflow["value"], 69);
  EXPECT_EQ(airflow["threshold"], 50);
  // The JSON carries the raw value as a plain number, 522125343, while the text report formats it
  // as a temperature.
  EXPECT_EQ(airflow["raw"], 0x1F1F001F);
  EXPECT_EQ(airflow["state"], "ok");
  EXPECT_EQ(ata["ata"]["self_tests"]["entries"], 2);
  EXPECT_EQ(ata["ata"]["error_count"], 0);
  EXPECT_TRUE(ata["nvme"].is_null());
  EXPECT_TRUE(ata["scsi"].is_null());

  test::NvmeLogValues values;
  values.units_read_high = 2;  // beyond 64 bits: a decimal string
  // The same drive object changes its device here, so a new context is made and read for each
  // transport.
  drive->SetDevice(test::NvmeHealthDevice(values));
  const nlohmann::json nvme = HealthJson(ReadDriveHealth(MakeDiskContext(drive)));
  EXPECT_EQ(nvme["transport"], "nvme");
  const auto& log = nvme["nvme"]["health_log"];
  EXPECT_EQ(log["composite_temperature_celsius"], 50);
  EXPECT_EQ(log["available_spare_percent"], 100);
  EXPECT_EQ(log["power_on_hours"], 8760);
  // The high half counts 2^64 units each: 2 * 18446744073709551616 + 1234567. The small counters
  // above stay JSON numbers.
  EXPECT_EQ(log["data_units_read"], "36893488147420337799");
  EXPECT_EQ(nvme["nvme"]["controller"]["ieee_oui"], 0x002538);
  EXPECT_TRUE(nvme["ata"].is_null());

  // Values a drive did not tell are null, not zero.
  drive->SetDevice(test::UsbDevice());
  const nlohmann::json usb = HealthJson(ReadDriveHealth(MakeDiskContext(drive)));
  EXPECT_EQ(usb["transport"], "usb_without_ata");
  EXPECT_EQ(usb["verdict"], "unknown");
  EXPECT_EQ(usb["notes"].size(), 1u);
  // Shows that this bridge does give a sector size, so the null further down comes from the failed
  // geometry request alone.
  EXPECT_TRUE(usb["identity"]["logical_sector_bytes"].is_number());
  ScriptedDevice no_geometry = test::UsbDevice();
  no_geometry.geometry.error_number = EIO;
  drive->SetDevice(no_geometry);
  const nlohmann::json bare = HealthJson(ReadDriveHealth(MakeDiskContext(drive)));
  EXPECT_TRUE(bare["identity"]["capacity_bytes"].is_null());
  EXPECT_TRUE(bare["identity"]["logical_sector_bytes"].is_null());
}

}  // namespace
}  // namespace bootlens

namespace bootlens {
namespace {

// Drive texts are Windows-1252 bytes and paths may be any bytes: the JSON must still dump.
TEST(HealthJson, DriveTextsAndPathsBecomeValidUtf8) {
  test::IdentifyWords identify = test::SataDisk512e();
  identify.Text(27, 20, "Caf\xE9 \x81");
  ScriptedDevice device = test::SataHealthDevice(test::QemuAttributes());
  // Replaces the identify data SataHealthDevice built, its word 87 included. That is harmless
  // here, as only the model and the location are checked.
  device.identify.data = identify.bytes();
  // FFh can't occur in UTF-8, so that path is converted byte by byte. The second path is valid
  // UTF-8 already and must not be encoded twice.
  struct Case {
    std::string path;
    std::string shown;
  } cases[] = {{"/dev/disk-\xFF", "/dev/disk-\u00FF"},
               {"/tmp/\u00E9t\u00E9.img", "/tmp/\u00E9t\u00E9.img"}};
  for (const auto& c : cases) {
    auto drive = std::make_shared<ScriptedDriveSource>(std::vector<uint8_t>(512), c.path);
    drive->SetDevice(device);
    const nlohmann::json json = HealthJson(ReadDriveHealth(MakeDiskContext(drive)));
    EXPECT_EQ(json["identity"]["model"], "Caf\u00E9 \u0081");
    EXPECT_EQ(json["location"], c.shown);
    // By default dump() throws on a string that isn't valid UTF-8.
    EXPECT_NO_THROW(json.dump());
  }
}

}  // namespace
}  // namespace bootlens
