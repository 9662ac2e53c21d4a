// SPDX-License-Identifier: Apache-2.0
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

// Drives the main form against scripted drives and checks what the user sees after a selection:
// labels, result panes and message boxes. A test creates the form's content with FormCreate,
// changes a drive's script, then selects a number, which makes the form ask the active catalogue
// again. This helper builds the text expected in the pane for a drive that is absent, ending with
// the system's own wording for the code.
std::vector<std::string> MissingDriveLines(int drive, int32_t code) {
  return {"A Drive No. " + std::to_string(drive) + " does not exist !",
          "------------------------------",
          "",
          "Windows Error Message :",
          "",
          SystemErrorText(code)};
}

// Member order matters. The catalogue is built from the two drives, and the form takes the view,
// so these must be constructed first; destruction then runs the other way and removes the form
// before the view.
class DriveSelection : public ::testing::Test {
 protected:
  // Drives 0 and 1 answer; there is no drive 2.
  DriveSelection()
      : drive0_(std::make_shared<ScriptedDriveSource>(test::ThreePartitionDisk(), "/dev/fake0")),
        drive1_(std::make_shared<ScriptedDriveSource>(test::GptProtectiveDisk(), "/dev/fake1")),
        catalogue_(CatalogueOf({drive0_, drive1_})),
        form_(view_) {}

  // Setting the number does not by itself stand for the user's change event, so the handler is
  // called explicitly. That also lets a test select the current drive again.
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

TEST_F(DriveSelection, IdentityTextsAndLocationReachTheLabelsUnchanged) {
  // The second value is the errno of the identity request, 0 for success. The padding spaces in
  // the texts are deliberate, since the labels must keep them.
  drive0_->SetIdentity({0, 0, "ATA     ", "FIXTURE DISK    ", "1.0 ", "  SER-0001"});
  drive1_->SetIdentity({0, 0, "NVMe", "Model", "FW1", ""});
  form_.FormCreate();
  EXPECT_EQ(view_.LabelText(LabelId::kVendorId), "ATA     ");
  EXPECT_EQ(view_.LabelText(LabelId::kProductId), "FIXTURE DISK    ");
  EXPECT_EQ(view_.LabelText(LabelId::kSerialNumber), "  SER-0001");
  EXPECT_EQ(view_.LabelText(LabelId::kDriveLocation), "/dev/fake0");

  // An empty serial is shown as an empty caption, not as the previous drive's.
  Select(1);
  EXPECT_EQ(view_.LabelText(LabelId::kVendorId), "NVMe");
  EXPECT_EQ(view_.LabelText(LabelId::kSerialNumber), "");
  EXPECT_EQ(view_.LabelText(LabelId::kDriveLocation), "/dev/fake1");

  Select(2);
  EXPECT_EQ(view_.LabelText(LabelId::kDriveLocation), "no drive");
}

TEST_F(DriveSelection, DriveThatVanishesIsReportedMissing) {
  form_.FormCreate();
  // The drive answered during FormCreate and fails from here on. The loss is reported in the
  // result pane, with no message box.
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
  // A negative number returns -1 before the labels are touched, so the caption is still the
  // initial one.
  EXPECT_EQ(form.ShowDriveIdentity(-1), -1);
  EXPECT_EQ(view.LabelText(LabelId::kVendorId), "VendorId");
  EXPECT_EQ(form.ShowDriveIdentity(1), SystemErrorFromErrno(ENOENT));
  EXPECT_EQ(form.ShowDriveIdentity(0), 0);
  EXPECT_EQ(view.LabelText(LabelId::kVendorId), "Scripted");
  // Counted over the three calls above: showing an identity takes no sector read.
  EXPECT_EQ(drive->ReadCount(), 0u);
}

}  // namespace
}  // namespace bootlens
