// SPDX-License-Identifier: Apache-2.0
#include "device/smart_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "app/main_form.h"
#include "app/memory_view.h"
#include "scripted_devices.h"
#include "test_support.h"
#include "text/memory_pane.h"

namespace bootlens {
namespace {

// Checks the S.M.A.R.T. report line by line against scripted devices. The fixture puts one
// scripted drive into the active catalogue; Report gives it a device, runs ShowSmartReport on a
// pane and returns the pane's lines, leaving the return value in result_. The last test goes
// through the form and its view instead, as a click would.
const std::string kHeading = "S.M.A.R.T.  -  Self-Monitoring, Analysis and Reporting Technology";

class SmartReport : public ::testing::Test {
 protected:
  std::vector<std::string> Report(const ScriptedDevice& device, int32_t drive_number = 0) {
    drive_->SetDevice(device);
    MemoryPane pane;
    // Old text in the pane shows that a report replaces what was there: the expected lists do not
    // contain it.
    pane.Append("earlier report");
    result_ = ShowSmartReport(pane, drive_number);
    return pane.Lines();
  }

  // Declared before the catalogue, whose initialiser uses it.
  std::shared_ptr<ScriptedDriveSource> drive_ =
      std::make_shared<ScriptedDriveSource>(std::vector<uint8_t>(512), "/dev/sdb");
  ScopedActiveCatalogue catalogue_{test::CatalogueOf({drive_})};
  // Starts at a value no test expects, so a result of 0 or -1 must come from a call.
  int32_t result_ = 99;
};

TEST_F(SmartReport, AtaDiskShowsTheIdentifyWords) {
  const std::vector<std::string> expected = {
      kHeading,
      "",
      " 1 - ACS-2",
      " 2 - 3",
      " 3 - ATA",
      " 4 - 1000204886016",
      " 5 - PhysicalDrive0",
      " 6 - 0",
      " 7 - Disk",
      " 8 - 0",
      " 9 - ",
      "10 - 01.01A01",
      "11a - -- W -DCW6C7YLH2E4P",
      "11b - -- 100.A110",
      "12 - LBA48Support: True",
      "13 - 1020",
      "14 - 0",
      "15 - 31",
      "16 - WDC WD10EZEX-08WN4A0",
      "17 - WDC WD10EZEX-08W",
      "18 - 1A01",
      "19 - RemoveMedia: False",
      "20 - SATA 3.1, max 6.0 Gb/s, cur 6.0 Gb/s",
      "21 - 512",
      "22 - 4096",
      "23 - 1953525168",
      "24 - WD-WCC6Y7HLE2P4",
      "25 - SmartEnabled: True",
      "26 - SmartSupport: True",
      "27 - ATA     ",
      "28a - 1",
      "28b - 2",
      "28c - 3",
      "28d - 128",
  };
  EXPECT_EQ(Report(test::AtaDevice(test::SataDisk512e())), expected);
  EXPECT_EQ(result_, 0);
}

TEST_F(SmartReport, ScsiWayLeavesTheAtaLinesEmpty) {
  const auto lines = Report(test::UsbDevice());
  ASSERT_EQ(lines.size(), 34u);
  // These are indexes, not the printed numbers. Two heading lines put number 1 at index 2, and the
  // split of 11 into two lines puts 12 at index 14.
  for (int line : {2, 11, 18, 22})
    EXPECT_EQ(lines[line].size(), 5u) << lines[line];  // the label alone
  EXPECT_EQ(lines[12], "11a - -- ");
  EXPECT_EQ(lines[13], "11b - -- ");
  EXPECT_EQ(lines[14], "12 - LBA48Support: False");
  EXPECT_EQ(lines[15], "13 - 0");
  EXPECT_EQ(lines[16], "14 - 11");
  EXPECT_EQ(lines[17], "15 - 0");
  EXPECT_EQ(lines[21], "19 - RemoveMedia: True");
  EXPECT_EQ(lines[26], "24 - 4C530001230515116123");
  EXPECT_EQ(lines[27], "25 - SmartEnabled: False");
  EXPECT_EQ(lines[28], "26 - SmartSupport: False");
  EXPECT_EQ(lines[29], "27 - SanDisk ");
  for (int line = 30; line < 34; ++line)
    EXPECT_EQ(lines[line].back(), '0') << lines[line];
}

TEST_F(SmartReport, FailedIdentifyShowsTheFullReportWithTheFailure) {
  ScriptedDevice device = test::AtaDevice(test::SataDisk512e());
  // With an error set, the scripted device hands over the registers below but none of its identify
  // data.
  device.identify.error_number = EIO;
  device.identify.registers =
      AtaRegisters{.status = 0x51, .error = 0x04, .lba_mid = 0, .lba_high = 0};
  const auto lines = Report(device);
  ASSERT_EQ(lines.size(), 34u);
  // A failed identify is reported inside the text; the call itself still counts as a success.
  EXPECT_EQ(result_, 0);
  EXPECT_TRUE(lines[10].starts_with(" 9 - Identify Command Failed on Drive: ")) << lines[10];
  EXPECT_EQ(lines[23], "21 - 0");
  EXPECT_EQ(lines[24], "22 - 0");
  EXPECT_EQ(lines[29], "27 - ATA     ");  // the descriptor's padding stays
}

TEST_F(SmartReport, UnopenableDriveGivesOneLineAfterTheHeading) {
  const std::vector<std::string> expected = {
      kHeading, "", "S.M.A.R.T error:   Interface not opened successfully"};
  EXPECT_EQ(Report(test::UsbDevice(), -1), expected);
  EXPECT_EQ(result_, -1);
  // The number is valid now, but opening fails, and the outcome must be the same as for a drive
  // that does not exist.
  drive_->FailOpen(EACCES);
  EXPECT_EQ(Report(test::UsbDevice(), 0), expected);
  EXPECT_EQ(result_, -1);
}

TEST_F(SmartReport, BothButtonsShowTheReportOfTheSelectedDriveOnItsPage) {
  drive_->SetDevice(test::AtaDevice(test::SataDisk512e()));
  MemoryView view;
  view.SetDriveNumber(0);
  MainForm form(view);
  form.SpeedButton1Click();
  EXPECT_EQ(view.ActivePage(), PageId::kSmartReport);
  const auto first = view.PaneAt(PaneId::kSmart).Lines();
  ASSERT_EQ(first.size(), 34u);
  EXPECT_EQ(first[0], kHeading);
  EXPECT_EQ(first[18], "16 - WDC WD10EZEX-08WN4A0");

  // A second click sends the same requests again and gives the same report.
  form.SpeedButton1Click();
  EXPECT_EQ(view.PaneAt(PaneId::kSmart).Lines(), first);
  const auto requests = drive_->DeviceRequests();
  // One request for each click, so the second report was read from the device again.
  EXPECT_EQ(std::count(requests.begin(), requests.end(), DeviceRequest::kSmartEnable), 2);

  view.SetDriveNumber(-1);
  form.SpeedButton1Click();
  // Heading, blank line and error: the 34 lines of the earlier report are gone.
  EXPECT_EQ(view.PaneAt(PaneId::kSmart).Count(), 3);
}

}  // namespace
}  // namespace bootlens
