#include <gtest/gtest.h>

#include <cerrno>

#include "app/main_form.h"
#include "app/memory_view.h"
#include "diskio/system_error.h"
#include "sample_disks.h"
#include "test_support.h"

namespace bootlens {
namespace {

using test::CatalogueOf;

std::vector<std::string> MissingDriveLines(int drive, int32_t code) {
  return {"A Drive No. " + std::to_string(drive) + " does not exist !",
          "------------------------------",
          "",
          "Windows Error Message :",
          "",
          SystemErrorText(code)};
}

class DriveSelection : public ::testing::Test {
 protected:
  // Drives 0 and 1 answer; there is no drive 2.
  DriveSelection()
      : drive0_(std::make_shared<ScriptedDriveSource>(test::ThreePartitionDisk(), "/dev/fake0")),
        drive1_(std::make_shared<ScriptedDriveSource>(test::GptProtectiveDisk(), "/dev/fake1")),
        catalogue_(CatalogueOf({drive0_, drive1_})),
        form_(view_) {}

  void Select(int drive) {
    view_.SetDriveNumber(drive);
    form_.SpinEdit1Change();
  }

  std::shared_ptr<ScriptedDriveSource> drive0_;
  std::shared_ptr<ScriptedDriveSource> drive1_;
  ScopedActiveCatalogue catalogue_;
  MemoryView view_;
  MainForm form_;
};

TEST_F(DriveSelection, StartUpAnalysesDriveZeroCompletely) {
  drive0_->SetIdentity({0, 0, "ATA     ", "FIXTURE DISK    ", "1.0 ", "  SER-0001"});
  form_.FormCreate();

  // The identity texts reach the labels with the device's padding.
  EXPECT_EQ(view_.LabelText(LabelId::kVendorId), "ATA     ");
  EXPECT_EQ(view_.LabelText(LabelId::kProductId), "FIXTURE DISK    ");
  EXPECT_EQ(view_.LabelText(LabelId::kSerialNumber), "  SER-0001");
  EXPECT_EQ(view_.LabelText(LabelId::kDriveLocation), "/dev/fake0");
  EXPECT_EQ(view_.LabelText(LabelId::kDiskType), "unknown disk / MBR type");
  EXPECT_EQ(view_.PaneAt(PaneId::kMBRhex).Count(), 32);
  for (int n = 1; n <= 4; ++n)
    EXPECT_GT(view_.PaneAt(PartitionPane(n)).Count(), 0) << n;
  EXPECT_EQ(view_.PaneAt(PaneId::kResult1).Line(0), "-- PartitionNr 1: FAT16 --");
  EXPECT_EQ(view_.PartitionButtonColour(1), colours::kDarkBlue);
  EXPECT_EQ(form_.SelectedPartition(), 1);
  EXPECT_EQ(form_.DriveNumberLimit(), 26);
  EXPECT_TRUE(view_.Messages().empty());
  EXPECT_FALSE(view_.MessagesPanelVisible());
}

TEST_F(DriveSelection, MissingDriveLowersTheLimitAndHoldsTheSpinEditThere) {
  form_.FormCreate();
  Select(1);
  EXPECT_EQ(view_.LabelText(LabelId::kDriveLocation), "/dev/fake1");
  EXPECT_EQ(form_.DriveNumberLimit(), 26);

  Select(2);
  const auto expected = MissingDriveLines(2, SystemErrorFromErrno(ENOENT));
  EXPECT_EQ(view_.PaneAt(PaneId::kResult2).Lines(), expected);
  EXPECT_EQ(form_.DriveNumberLimit(), 2);
  EXPECT_EQ(view_.LabelText(LabelId::kVendorId), "VendorID");
  EXPECT_EQ(view_.LabelText(LabelId::kProductId), "ProductID");
  EXPECT_EQ(view_.LabelText(LabelId::kSerialNumber), "SerialNumber");
  EXPECT_EQ(view_.LabelText(LabelId::kDiskType), "no Device available");
  EXPECT_EQ(view_.LabelText(LabelId::kDriveLocation), "no drive");
  EXPECT_EQ(view_.PaneAt(PaneId::kMBRhex).Count(), 0);
  EXPECT_EQ(view_.PaneAt(PaneId::kPart1).Count(), 0);

  // Stepping up again is put back to the limit, which is queried again.
  Select(3);
  EXPECT_EQ(view_.DriveNumber(), 2);
  EXPECT_EQ(view_.PaneAt(PaneId::kResult2).Lines(), expected);
  EXPECT_EQ(form_.DriveNumberLimit(), 2);

  // A drive below the limit still answers.
  Select(0);
  EXPECT_EQ(view_.LabelText(LabelId::kDiskType), "unknown disk / MBR type");
  EXPECT_EQ(view_.PaneAt(PaneId::kResult1).Line(0), "-- PartitionNr 1: FAT16 --");
}

TEST_F(DriveSelection, MinusOneIsTheNoDriveStateAndKeepsTheLimit) {
  form_.FormCreate();
  const size_t reads_before = drive0_->ReadCount();
  Select(-1);
  EXPECT_EQ(view_.PaneAt(PaneId::kResult2).Lines(), MissingDriveLines(-1, -1));
  EXPECT_EQ(view_.LabelText(LabelId::kDiskType), "no Device available");
  EXPECT_EQ(view_.LabelText(LabelId::kVendorId), "VendorID");
  EXPECT_EQ(form_.DriveNumberLimit(), 26);
  EXPECT_EQ(drive0_->ReadCount(), reads_before);
  for (PaneId id :
       {PaneId::kMBRhex, PaneId::kMBRascii, PaneId::kPBRhex, PaneId::kPart1, PaneId::kResult1}) {
    EXPECT_EQ(view_.PaneAt(id).Count(), 0);
  }

  // The partition buttons do nothing in this state.
  form_.AnalyzePartitionsClick(Sender::kButtonPart2);
  EXPECT_EQ(form_.SelectedPartition(), 1);
  EXPECT_EQ(drive0_->ReadCount(), reads_before);
}

TEST_F(DriveSelection, ValueAboveTheLimitIsPutBackBeforeTheQuery) {
  form_.FormCreate();
  Select(40);
  EXPECT_EQ(view_.DriveNumber(), 26);
  EXPECT_EQ(view_.PaneAt(PaneId::kResult2).Line(0), "A Drive No. 26 does not exist !");
  EXPECT_EQ(form_.DriveNumberLimit(), 26);
}

TEST_F(DriveSelection, AnsweringDriveSelectsPartitionOneAgain) {
  form_.FormCreate();
  form_.AnalyzePartitionsClick(Sender::kButtonPart3);
  ASSERT_EQ(form_.SelectedPartition(), 3);
  Select(0);
  EXPECT_EQ(form_.SelectedPartition(), 1);
  EXPECT_EQ(view_.PartitionButtonColour(1), colours::kDarkBlue);
  EXPECT_EQ(view_.PartitionButtonColour(3), Colour::ButtonFace());
  EXPECT_EQ(view_.PaneAt(PaneId::kResult1).Line(0), "-- PartitionNr 1: FAT16 --");
}

TEST_F(DriveSelection, DriveThatVanishesIsReportedMissing) {
  form_.FormCreate();
  drive0_->FailOpen(ENOENT);
  Select(0);
  EXPECT_EQ(view_.PaneAt(PaneId::kResult2).Lines(),
            MissingDriveLines(0, SystemErrorFromErrno(ENOENT)));
  EXPECT_EQ(form_.DriveNumberLimit(), 0);
  EXPECT_TRUE(view_.Messages().empty());
}

TEST_F(DriveSelection, RefusedIdentityRequestShowsItsTextAndLeavesTheWindowUsable) {
  form_.FormCreate();
  drive1_->SetIdentity({0, EIO, "", "", "", ""});
  Select(1);
  ASSERT_FALSE(view_.Messages().empty());
  EXPECT_EQ(view_.Messages().front(), SystemErrorText(SystemErrorFromErrno(EIO)));
  // The error ends the command before anything else happened: the labels are unchanged.
  EXPECT_EQ(view_.LabelText(LabelId::kVendorId), "Scripted");

  Select(0);
  EXPECT_EQ(view_.PaneAt(PaneId::kResult1).Line(0), "-- PartitionNr 1: FAT16 --");
}

TEST(DriveIdentity, NegativeNumberTouchesNoDevice) {
  auto drive = std::make_shared<ScriptedDriveSource>(test::ThreePartitionDisk());
  ScopedActiveCatalogue catalogue(CatalogueOf({drive}));
  MemoryView view;
  MainForm form(view);
  EXPECT_EQ(form.ShowDriveIdentity(-1), -1);
  EXPECT_EQ(view.LabelText(LabelId::kVendorId), "VendorId");
  EXPECT_EQ(form.ShowDriveIdentity(1), SystemErrorFromErrno(ENOENT));
  EXPECT_EQ(form.ShowDriveIdentity(0), 0);
  EXPECT_EQ(view.LabelText(LabelId::kVendorId), "Scripted");
  EXPECT_EQ(drive->ReadCount(), 0u);
}

}  // namespace
}  // namespace bootlens
