// SPDX-License-Identifier: Apache-2.0
#include "health/read_drive_health.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "app/health_command.h"
#include "app/health_view_model.h"
#include "app/main_form.h"
#include "app/memory_view.h"
#include "diskio/access_advice.h"
#include "diskio/drive_catalogue.h"
#include "diskio/scripted_drive_source.h"
#include "health/health_lines.h"
#include "health_fixtures.h"
#include "test_support.h"

namespace bootlens {
namespace {

// Commands that would change a drive; the health report must never send one.
bool ChangesTheDrive(DeviceRequest request) {
  // A request kind that alters a drive has to be listed here, or the zero count in Read would let
  // it through unnoticed.
  return request == DeviceRequest::kSmartEnable;
}

// Runs the health report against a scripted drive. A test describes a device, Read installs it and
// reads the report, and Count then looks at the requests the same drive recorded. gtest builds a
// new fixture for each test, so a device or an open failure set in one does not reach the next.
class DriveHealth : public ::testing::Test {
 protected:
  // Each report read through here also has its request list checked. The checks are EXPECTs
  // because gtest's ASSERT macros need a function that returns void.
  HealthReport Read(const ScriptedDevice& device) {
    drive_->SetDevice(device);
    const HealthReport report = ReadDriveHealth(MakeDiskContext(drive_));
    // Held in one local so that both iterators of each count come from the same sequence.
    const auto requests = drive_->DeviceRequests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(), ChangesTheDrive), 0);
    // Every channel opened is closed again.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), DeviceRequest::kOpen),
              std::count(requests.begin(), requests.end(), DeviceRequest::kClose));
    return report;
  }
  // std::count gives a signed number; the cast lets tests compare it with unsigned literals such
  // as 0u.
  size_t Count(DeviceRequest request) const {
    const auto requests = drive_->DeviceRequests();
    return static_cast<size_t>(std::count(requests.begin(), requests.end(), request));
  }
  // Matches only the beginning of a note, so a test can stop before a part that varies, as with
  // "IDENTIFY DEVICE failed: ". No notes at all gives false.
  static bool HasNote(const HealthReport& report, const std::string& start) {
    return std::any_of(report.notes.begin(), report.notes.end(),
                       [&start](const std::string& note) { return note.starts_with(start); });
  }

  // One zeroed sector is enough of a disk here, as the health data comes from the ScriptedDevice.
  // The path matters: the advice for a failed open is compared with one built for "/dev/sdb".
  std::shared_ptr<ScriptedDriveSource> drive_ =
      std::make_shared<ScriptedDriveSource>(std::vector<uint8_t>(512), "/dev/sdb");
};

TEST_F(DriveHealth, SataDiskPassesWithItsAttributeTableAndLogs) {
  const HealthReport report = Read(test::SataHealthDevice(test::QemuAttributes()));
  EXPECT_EQ(report.transport, HealthTransport::kAta);
  EXPECT_EQ(report.verdict, HealthVerdict::kPassed);
  EXPECT_EQ(report.identity.model, "WDC WD10EZEX-08WN4A0");
  // 1953525168 sectors of 512 bytes make 1000204886016 bytes. The ull suffix keeps the product in
  // 64 bits, where int would overflow.
  EXPECT_EQ(report.identity.capacity_bytes, 1953525168ull * 512);
  // Has to be an ASSERT: the lines below dereference report.ata.
  ASSERT_TRUE(report.ata);
  EXPECT_EQ(report.ata->smart_enabled, true);
  EXPECT_EQ(report.ata->attributes.size(), 7u);
  EXPECT_TRUE(report.ata->thresholds_read);
  ASSERT_TRUE(report.ata->self_tests);
  EXPECT_EQ(report.ata->self_tests->entries, 2);
  EXPECT_EQ(report.ata->error_count, 0);
  EXPECT_TRUE(report.notes.empty());
  // Exactly these reads go out, each once; nothing that enables, starts or writes.
  EXPECT_EQ(drive_->DeviceRequests(),
            (std::vector<DeviceRequest>{
                DeviceRequest::kOpen, DeviceRequest::kStorageDescriptor, DeviceRequest::kIdentify,
                DeviceRequest::kSmartReturnStatus, DeviceRequest::kSmartReadData,
                DeviceRequest::kSmartReadThresholds, DeviceRequest::kSmartReadLog,
                DeviceRequest::kSmartReadLog, DeviceRequest::kClose}));

  const auto lines = HealthReportLines(report);
  // Compares whole lines, so the padding of labels and columns is part of what is checked.
  const auto has = [&lines](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(
      has("Verdict                   : PASSED (S.M.A.R.T. RETURN STATUS: no threshold "
          "exceeded)"));
  EXPECT_TRUE(has("S.M.A.R.T.                : supported, enabled"));
  EXPECT_TRUE(
      has("Self-test log             : 2 logged, 0 failed; latest completed without "
          "error at 1210 h"));
  EXPECT_TRUE(has("Error log                 : 0 errors logged"));
  // Adjacent literals join into one line. Flag 0x0003 has bit 0 set, which gives Pre-fail; the
  // value of 100 stands well above the threshold of 6.
  EXPECT_TRUE(
      has("  1 Raw_Read_Error_Rate       0x0003   100   100      6 Pre-fail Always  -    "
          "              0"));
  EXPECT_TRUE(
      has("190 Airflow_Temperature_Cel   0x0003    69    69     50 Pre-fail Always  -    "
          "              31 \u00B0C (min 31, max 31)"));
}

// Logs the data sector does not offer are not asked for.
TEST_F(DriveHealth, LogsAreReadOnlyWhereTheDriveOffersThem) {
  ScriptedDevice device = test::SataHealthDevice(test::QemuAttributes());
  // A reference, so the edits below land in the device that Read installs.
  auto& data = device.smart_reads[SmartRead::kReadData].data;
  data[367] = 0x01;  // no self-test
  data[370] = 0x00;  // no error logging
  // Has to follow the two edits: they change the sum over the sector, and data_checksum_ok is
  // expected to hold below.
  test::SetChecksum(data);
  const HealthReport report = Read(device);
  EXPECT_EQ(Count(DeviceRequest::kSmartReadLog), 0u);
  EXPECT_FALSE(report.ata->self_tests);
  EXPECT_FALSE(report.ata->error_count);
  EXPECT_TRUE(report.ata->data_checksum_ok);
  // Logs that are not offered leave the verdict as it was.
  EXPECT_EQ(report.verdict, HealthVerdict::kPassed);
}

// Shows which evidence wins. A failed RETURN STATUS or a pre-failure attribute at or below its
// threshold is enough for kFailed; with neither, missing status registers give kUnknown instead of
// kPassed.
TEST_F(DriveHealth, VerdictsOfFailingDrives) {
  struct Case {
    const char* name;
    bool return_status_passed;
    bool registers_returned;
    // In {5, 0x33, 30, 30, 1800, 36} the value 30 is under the threshold 36 and flag bit 0 marks
    // the attribute pre-failure, so the drive fails. With flags 0x32 that bit is clear, and the
    // same numbers leave the verdict at passed.
    test::AttributeRow reallocated;
    HealthVerdict verdict;
    const char* reason;
  } cases[] = {
      {"drive says failed",
       false,
       true,
       {5, 0x33, 100, 100, 0, 36},
       HealthVerdict::kFailed,
       "S.M.A.R.T. RETURN STATUS: a threshold is exceeded"},
      {"pre-fail attribute below its threshold",
       true,
       true,
       {5, 0x33, 30, 30, 1800, 36},
       HealthVerdict::kFailed,
       "a pre-failure attribute is at or below its threshold"},
      {"old-age attribute below its threshold",
       true,
       true,
       {5, 0x32, 30, 30, 1800, 36},
       HealthVerdict::kPassed,
       "S.M.A.R.T. RETURN STATUS: no threshold exceeded"},
      {"no registers",
       true,
       false,
       {5, 0x33, 100, 100, 0, 36},
       HealthVerdict::kUnknown,
       "S.M.A.R.T. RETURN STATUS came back without the status registers"},
      {"no registers, failing attribute",
       true,
       false,
       {5, 0x33, 10, 10, 0, 36},
       HealthVerdict::kFailed,
       "a pre-failure attribute is at or below its threshold"},
  };
  for (const auto& c : cases) {
    ScriptedDevice device = test::SataHealthDevice({c.reallocated}, c.return_status_passed);
    // Default registers replace the scripted answer, so return_status_passed has no effect in
    // these cases and only the attribute can decide.
    if (!c.registers_returned)
      device.smart_reads[SmartRead::kReturnStatus].registers = AtaRegisters{};
    const HealthReport report = Read(device);
    EXPECT_EQ(report.verdict, c.verdict) << c.name;
    EXPECT_EQ(report.verdict_reason, c.reason) << c.name;
  }
}

TEST_F(DriveHealth, DisabledSmartIsSaidAndNotEnabled) {
  ScriptedDevice device = test::SataHealthDevice(test::QemuAttributes());
  test::IdentifyWords identify = test::SataDisk512e();
  // Word 87 with bit 14 set and bit 15 clear marks these words as valid, so the clear bit counts
  // as disabled and not as unreported.
  identify.Word(85, 0x7468).Word(87, 0x4000);  // bit 0 of word 85 clear: disabled
  // Only the identify data changes. The S.M.A.R.T. answers stay scripted as passing, so kUnknown
  // shows that they were not used.
  device.identify.data = identify.bytes();
  const HealthReport report = Read(device);
  EXPECT_EQ(report.verdict, HealthVerdict::kUnknown);
  EXPECT_TRUE(HasNote(report,
                      "S.M.A.R.T. is disabled on this drive; the health report does "
                      "not enable it."));
  EXPECT_EQ(Count(DeviceRequest::kSmartReturnStatus), 0u);
  EXPECT_EQ(Count(DeviceRequest::kSmartReadData), 0u);
}

// Without identify data nothing says whether S.M.A.R.T. is on: the reads go ahead, and the
// system's texts name the drive.
TEST_F(DriveHealth, FailedIdentifyStillAsksForTheVerdict) {
  ScriptedDevice device = test::SataHealthDevice(test::QemuAttributes());
  // An I/O error, unlike the EPERM and EACCES of the refused-command test, does not end the
  // report: the S.M.A.R.T. reads still follow.
  device.identify.error_number = EIO;
  const HealthReport report = Read(device);
  EXPECT_EQ(report.verdict, HealthVerdict::kPassed);
  // The product text of a SCSI inquiry holds 16 characters, so the model is cut after "-08W".
  EXPECT_EQ(report.identity.model, "ATA WDC WD10EZEX-08W");
  EXPECT_FALSE(report.ata->smart_enabled);
  EXPECT_EQ(report.ata->attributes.size(), 7u);
  EXPECT_TRUE(HasNote(report, "IDENTIFY DEVICE failed: "));
}

// The two errors script the 16-byte and 12-byte pass-through commands, 0 meaning that the command
// works. One working wrapper is enough for a full ATA report; when both fail, the report falls
// back to what the system says about the device.
TEST_F(DriveHealth, UsbBridgesPassingOneWrapperOrNone) {
  struct Case {
    const char* name;
    int error_16;
    int error_12;
    HealthTransport transport;
    HealthVerdict verdict;
  } cases[] = {
      {"passes (16)", 0, EOPNOTSUPP, HealthTransport::kAtaBehindUsb, HealthVerdict::kPassed},
      {"passes only (12)", EOPNOTSUPP, 0, HealthTransport::kAtaBehindUsb, HealthVerdict::kPassed},
      {"passes neither", EOPNOTSUPP, EIO, HealthTransport::kUsbNoAta, HealthVerdict::kUnknown},
  };
  for (const auto& c : cases) {
    ScriptedDevice device = test::SataHealthDevice(test::QemuAttributes());
    // A SATA disk given the descriptor and geometry of a USB stick: the system sees USB, while the
    // ATA answers behind it remain.
    device.descriptor.descriptor = test::UsbDevice().descriptor.descriptor;
    device.geometry = test::UsbDevice().geometry;
    device.pass_through_16_error = c.error_16;
    device.pass_through_12_error = c.error_12;
    const HealthReport report = Read(device);
    EXPECT_EQ(report.transport, c.transport) << c.name;
    EXPECT_EQ(report.verdict, c.verdict) << c.name;
    if (c.transport == HealthTransport::kAtaBehindUsb) {
      ASSERT_TRUE(report.ata) << c.name;
      EXPECT_EQ(report.ata->attributes.size(), 7u) << c.name;
    } else {
      EXPECT_FALSE(report.ata) << c.name;
      EXPECT_TRUE(HasNote(report, "The USB bridge passes no ATA command")) << c.name;
      EXPECT_EQ(report.identity.model, "Generic Flash Disk") << c.name;
      // Without identify data the size can only come from the USB values set above.
      EXPECT_EQ(report.identity.capacity_bytes, 30752636928u) << c.name;
    }
  }
}

TEST_F(DriveHealth, NvmeDriveReadsControllerAndHealthLog) {
  test::NvmeLogValues values;
  const HealthReport passed = Read(test::NvmeHealthDevice(values));
  EXPECT_EQ(passed.transport, HealthTransport::kNvme);
  EXPECT_EQ(passed.verdict, HealthVerdict::kPassed);
  EXPECT_EQ(passed.identity.serial, "S649NX0R123456A");
  EXPECT_EQ(passed.identity.capacity_bytes, 1000204886016u);
  ASSERT_TRUE(passed.nvme_log);
  EXPECT_EQ(passed.nvme_log->composite_celsius, 50);
  // The expected lines include converted values: 323 K less 273 is 50 °C, and 1234567 data units
  // of 512000 bytes are 632.10 GB.
  const auto lines = HealthReportLines(passed);
  for (const char* line :
       {"Composite temperature     : 50 \u00B0C (323 K)",
        "Available spare           : 100 % (threshold 10 %)", "Power-on hours            : 8760 h",
        "Data units read           : 1234567 (632.10 GB)", "IEEE OUI                  : 002538h"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }

  // Bit 3 alone is changed in the same log values, so the different verdict comes from the
  // critical warning and nothing else.
  values.critical_warning = 0x08;
  const HealthReport read_only = Read(test::NvmeHealthDevice(values));
  EXPECT_EQ(read_only.verdict, HealthVerdict::kFailed);
  EXPECT_EQ(read_only.verdict_reason, "critical warning 08h: media placed in read-only mode");
}

TEST_F(DriveHealth, RefusedCommandsAskForRootInOneSentence) {
  struct Case {
    const char* name;
    ScriptedDevice device;
  };
  ScriptedDevice ata = test::SataHealthDevice(test::QemuAttributes());
  // Only this first command is refused; the S.M.A.R.T. answers would still give a pass. kUnknown
  // therefore shows that a refusal ends the reading.
  ata.identify.error_number = EPERM;
  test::NvmeLogValues values;
  ScriptedDevice nvme = test::NvmeHealthDevice(values);
  nvme.nvme_identify.error_number = EACCES;
  ScriptedDevice usb = test::UsbDevice();
  usb.identify.error_number = EPERM;
  for (const auto& c : {Case{"ata", ata}, Case{"nvme", nvme}, Case{"usb", usb}}) {
    const HealthReport report = Read(c.device);
    // Compares the whole list, so a second note about the same refusal would fail the test.
    EXPECT_EQ(report.notes, std::vector<std::string>{kHealthNeedsRootText}) << c.name;
    EXPECT_EQ(report.verdict, HealthVerdict::kUnknown) << c.name;
  }
  // A drive the system does not open at all gets the advice of the other commands.
  drive_->FailOpen(EACCES);
  // Calls ReadDriveHealth directly, so the request checks in Read do not run on an open that
  // fails.
  const HealthReport closed = ReadDriveHealth(MakeDiskContext(drive_));
  EXPECT_EQ(closed.notes, std::vector<std::string>{AccessAdvice("/dev/sdb", EACCES)});
  EXPECT_EQ(closed.verdict_reason, "the drive could not be opened");
}

TEST_F(DriveHealth, ScsiDiskVerdictFromInformationalExceptions) {
  ScriptedDevice device;
  device.descriptor.descriptor.bus_type = bus_type::kSas;
  // Vendor and product are padded with spaces; the model joins them with the padding reduced to
  // one space.
  device.descriptor.descriptor.vendor = "SEAGATE ";
  device.descriptor.descriptor.product = "ST4000NM0023    ";
  // Four header bytes, the last giving a length of 8, then a parameter with its own four-byte
  // header. 5Dh and 10h are the ASC and ASCQ quoted in the verdict reason.
  device.log_pages[0x2F].data = {0x2F, 0, 0, 8, 0, 0, 0x03, 4, 0x5D, 0x10, 41, 0};
  // Length 6 after the four-byte header. The temperature reported is the 38 from this page, not
  // the 41 in page 2Fh.
  device.log_pages[0x0D].data = {0x0D, 0, 0, 6, 0, 0, 0x03, 2, 0, 38};
  const HealthReport report = Read(device);
  EXPECT_EQ(report.transport, HealthTransport::kScsi);
  EXPECT_EQ(report.identity.model, "SEAGATE ST4000NM0023");
  EXPECT_EQ(report.verdict, HealthVerdict::kFailed);
  EXPECT_EQ(report.verdict_reason, "informational exception ASC/ASCQ 5Dh/10h");
  EXPECT_EQ(report.scsi->temperature_celsius, 38);

  // A device without the pages: no verdict, and the failure said.
  device.log_pages.clear();
  // An entry with an error is a page the device refuses, while no entry at all, as further down,
  // reads as a device that takes no SCSI command.
  device.log_pages[0x2F].error_number = EOPNOTSUPP;
  device.log_pages[0x0D].error_number = EOPNOTSUPP;
  const HealthReport without = Read(device);
  EXPECT_EQ(without.verdict, HealthVerdict::kUnknown);
  EXPECT_EQ(without.verdict_reason, "the device answered no health log page");
  // One note for each refused page, kept with the SCSI part of the report.
  EXPECT_EQ(without.scsi->notes.size(), 2u);

  // A device that takes no SCSI command at all (virtio-blk, MMC) says so in one sentence.
  device.log_pages.clear();
  const HealthReport no_commands = Read(device);
  EXPECT_EQ(no_commands.notes,
            std::vector<std::string>{
                "The device takes no ATA, NVMe or SCSI command, so it has no health to read."});
  // The model comes from the descriptor, so it survives when no command works.
  EXPECT_EQ(no_commands.identity.model, "SEAGATE ST4000NM0023");
}

// The window's table: attribute rows with failing ones alerted, or the log as two columns
// with the critical-warning row alerted when a warning is set.
TEST(HealthViewModel, TableOfAttributesOrLogFields) {
  auto drive = std::make_shared<ScriptedDriveSource>(std::vector<uint8_t>(512), "/dev/nvme0n1");
  test::NvmeLogValues values;
  values.critical_warning = 0x02;
  drive->SetDevice(test::NvmeHealthDevice(values));
  const HealthReport nvme = ReadDriveHealth(MakeDiskContext(drive));
  const HealthTable table = BuildHealthTable(nvme);
  EXPECT_EQ(table.titles, (std::vector<std::string>{"Field", "Value"}));
  // Guards the indexing of row 0 below.
  ASSERT_GE(table.rows.size(), 16u);
  EXPECT_EQ(table.rows[0], (std::vector<std::string>{"Critical warning",
                                                     "02h, temperature outside its thresholds"}));
  // alerted runs parallel to rows, one flag for each row.
  EXPECT_EQ(table.alerted[0], true);
  EXPECT_EQ(std::count(table.alerted.begin(), table.alerted.end(), true), 1);
  EXPECT_EQ(VerdictCaption(nvme),
            "FAILED  -  critical warning 02h: temperature outside its thresholds");
  EXPECT_EQ(VerdictColour(HealthVerdict::kFailed), Colour::Rgb(240, 140, 140));
  EXPECT_NE(VerdictColour(HealthVerdict::kPassed), VerdictColour(HealthVerdict::kUnknown));

  auto rows = test::QemuAttributes();
  // The current value of 100 is still above the threshold, so the row reads as failed in the past
  // and is alerted all the same.
  rows[0].worst = 5;  // below its threshold of 6 once
  drive->SetDevice(test::SataHealthDevice(rows));
  const HealthTable ata = BuildHealthTable(ReadDriveHealth(MakeDiskContext(drive)));
  ASSERT_EQ(ata.rows.size(), 7u);
  EXPECT_EQ(ata.rows[0][8], "Failed in the past");
  EXPECT_EQ(ata.alerted, (std::vector<bool>{true, false, false, false, false, false, false}));
}

TEST(HealthCommand, WindowCommandShowsTheReportOfTheSelectedDrive) {
  auto drive = std::make_shared<ScriptedDriveSource>(std::vector<uint8_t>(512), "/dev/sdb");
  drive->SetDevice(test::SataHealthDevice(test::QemuAttributes()));
  // Declared before the view and the form, so it is destroyed after them and the drive stays in
  // the active catalogue for both clicks.
  ScopedActiveCatalogue catalogue(test::CatalogueOf({drive}));
  MemoryView view;
  MainForm form(view);
  form.ButtonHealthClick();
  ASSERT_TRUE(view.Health());
  EXPECT_EQ(view.Health()->verdict, HealthVerdict::kPassed);
  EXPECT_EQ(view.ActivePage(), PageId::kSmartReport);
  // The S.M.A.R.T. report's pane keeps its text.
  EXPECT_EQ(view.PaneAt(PaneId::kSmart).Lines(), std::vector<std::string>{"MemoSmart"});

  // The catalogue holds a single drive, so number 3 finds none. The second click must replace the
  // earlier report, leaving just this note.
  view.SetDriveNumber(3);
  form.ButtonHealthClick();
  EXPECT_EQ(view.Health()->notes, std::vector<std::string>{"There is no drive 3."});
}

}  // namespace
}  // namespace bootlens
