// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cerrno>

#include "app/main_form.h"
#include "app/memory_view.h"
#include "app/window_title.h"
#include "diskio/little_endian.h"
#include "diskio/system_error.h"
#include "test_disk_image.h"
#include "test_support.h"

namespace bootlens {
namespace {

using test::EntrySpec;

// The offset decides what the name means: 3 is the OEM name, 54 the type text of FAT12 and FAT16,
// 82 that of FAT32. All other bytes except the signature stay zero.
SectorBuffer BootRecordNamed(size_t offset, const std::string& name) {
  SectorBuffer s{};
  test::PutText(s, offset, name);
  test::PutSignature(s);
  return s;
}

// A scripted disk with an MBR of the given entries and boot records at their starts.
std::shared_ptr<ScriptedDriveSource> MbrDrive(
    const std::vector<EntrySpec>& entries, const std::map<uint32_t, SectorBuffer>& records = {}) {
  // The disk has 8192 sectors, which the entries and records have to fit. The records are put in
  // after the partition table, so one given for sector 0 would replace it.
  test::DiskBytes disk = test::MbrDisk(entries, 8192);
  for (const auto& [lba, sector] : records)
    disk.PutSector(lba, sector);
  return test::ScriptedDrive(disk);
}

// The partitions adjoin without overlapping, so the dependency check finds nothing: 100 + 4096 =
// 4196, and 4196 + 2048 = 6244. The first is 2 MiB in size, and the fourth entry stays empty for
// the tests that need one.
std::shared_ptr<ScriptedDriveSource> ThreePartitionDisk() {
  return MbrDrive({{.boot_flag = 0x80, .type = 0x06, .start = 100, .size = 2048 * 2},
                   {.type = 0x07, .start = 4196, .size = 2048},
                   {.type = 0x0C, .start = 6244, .size = 1000}},
                  {{100, BootRecordNamed(54, "FAT16   ")},
                   {4196, BootRecordNamed(3, "NTFS    ")},
                   {6244, BootRecordNamed(82, "FAT32   ")}});
}

// Starts the form on scripted drives, with no real window or disk. The order of the members
// matters: the catalogue must be active and the view built before the form uses them, and
// destruction runs the other way, so the form goes first.
struct Window {
  explicit Window(std::vector<std::shared_ptr<ScriptedDriveSource>> drives, int drive = 0)
      : catalogue(test::CatalogueOf(std::move(drives))), form(view) {
    // The drive number is set before FormCreate, which already analyses the drive it finds there.
    view.SetDriveNumber(drive);
    form.FormCreate();
  }
  const MemoryPane& Pane(PaneId id) const { return view.PaneAt(id); }
  // Plays the user's change of the number: the view gets the new value first, then the handler,
  // which takes no argument, is called by hand.
  void SelectDrive(int drive) {
    view.SetDriveNumber(drive);
    form.SpinEdit1Change();
  }

  ScopedActiveCatalogue catalogue;
  MemoryView view;
  MainForm form;
};

TEST(MainForm, StartUpAnalysesDriveZeroAndPartitionOne) {
  Window w({ThreePartitionDisk()});
  EXPECT_EQ(w.form.DiskType(), MainForm::kDiskTypeMbr);
  EXPECT_EQ(w.view.LabelText(LabelId::kDiskType), "unknown disk / MBR type");
  EXPECT_EQ(w.view.LabelText(LabelId::kVendorId), "Scripted");
  EXPECT_EQ(w.view.LabelText(LabelId::kDriveLocation), "scripted");
  // A sector of 512 bytes at 16 bytes a line fills 32 lines.
  EXPECT_EQ(w.Pane(PaneId::kMBRhex).Count(), 32);
  EXPECT_EQ(w.Pane(PaneId::kMBRascii).Count(), 32);
  for (int n = 1; n <= 4; ++n)
    EXPECT_EQ(w.Pane(PartitionPane(n)).Count(), 11) << n;
  EXPECT_EQ(w.form.PartitionOneSizeMiB(), 2);
  EXPECT_EQ(w.view.LabelText(LabelId::kBootRecordTitle), "Boot Record of Partition 1");
  EXPECT_EQ(w.Pane(PaneId::kPBRhex).Count(), 32);
  EXPECT_EQ(w.view.PaneBackground(PaneId::kPBRhex), Colour::TooltipBackground());
  EXPECT_EQ(w.Pane(PaneId::kResult1).Line(0), "-- PartitionNr 1: FAT16 --");
  EXPECT_EQ(w.Pane(PaneId::kResult2).Line(1), "-- FAT Partition --- - FAT16");
  EXPECT_EQ(w.view.PartitionButtonColour(1), colours::kDarkBlue);
  EXPECT_EQ(w.view.PartitionButtonColour(2), Colour::ButtonFace());
  EXPECT_EQ(w.view.PaneBackground(PaneId::kPart1), colours::kPaleBlue);
  EXPECT_EQ(w.view.PaneBackground(PaneId::kPart3), colours::kWhite);
  // The fourth entry is empty, so its pane is greyed, unlike the filled but unselected third.
  EXPECT_EQ(w.view.PaneBackground(PaneId::kPart4), colours::kLightGrey);
  EXPECT_EQ(w.view.PaneFontColour(PaneId::kPart4), colours::kGrey);
  EXPECT_FALSE(w.view.MessagesPanelVisible());
  EXPECT_EQ(w.Pane(PaneId::kMessages).Line(0), "----- HDDcheckDependencies - results : -----");
  // Messages() holds the message boxes, which are separate from the messages pane: that pane has
  // its heading here although no box was shown.
  EXPECT_TRUE(w.view.Messages().empty());
  EXPECT_EQ(w.view.UpdateDepth(), 0);
}

TEST(MainForm, PartitionButtonsSelectMarkAndAnalyse) {
  Window w({ThreePartitionDisk()});
  w.form.AnalyzePartitionsClick(Sender::kButtonPart3);
  EXPECT_EQ(w.form.SelectedPartition(), 3);
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(w.view.PartitionButtonColour(n), n == 3 ? colours::kDarkBlue : Colour::ButtonFace());
  }
  EXPECT_EQ(w.view.PaneBackground(PaneId::kPart3), colours::kPaleBlue);
  EXPECT_EQ(w.view.PaneBackground(PaneId::kPart1), colours::kWhite);
  EXPECT_EQ(w.view.LabelText(LabelId::kBootRecordTitle), "Boot Record of Partition 3");
  EXPECT_EQ(w.Pane(PaneId::kPBRascii).Line(5), "..FAT32. ........ ");
  EXPECT_EQ(w.Pane(PaneId::kResult1).Line(0), "-- PartitionNr 3: FAT32 (LBA) --");

  // The empty fourth entry: boot-record panes emptied and white, no message, analysis runs.
  w.form.AnalyzePartitionsClick(Sender::kButtonPart4);
  EXPECT_EQ(w.Pane(PaneId::kPBRhex).Count(), 0);
  EXPECT_EQ(w.Pane(PaneId::kPBRascii).Count(), 0);
  EXPECT_EQ(w.view.PaneBackground(PaneId::kPBRhex), colours::kWhite);
  // The caption names the partition asked for, not the one shown before.
  EXPECT_EQ(w.view.LabelText(LabelId::kBootRecordTitle), "Boot Record of Partition 4");
  EXPECT_EQ(w.Pane(PaneId::kResult2).Lines(),
            std::vector<std::string>{"-- Empty Partition (0) --"});
  EXPECT_TRUE(w.view.Messages().empty());
}

TEST(MainForm, FailedBootRecordReadOnlyMattersForTheSelectedPartition) {
  auto disk = ThreePartitionDisk();
  // Byte 4196 * 512 is the start of partition 2. Start-up shows partition 1, so the failure must
  // stay silent until partition 2 is selected.
  disk->FailReadAt(4196 * 512, EIO);
  Window w({disk});
  EXPECT_TRUE(w.view.Messages().empty());
  EXPECT_EQ(w.Pane(PaneId::kPBRhex).Count(), 32);
  w.form.AnalyzePartitionsClick(Sender::kButtonPart2);
  ASSERT_EQ(w.view.Messages().size(), 1u);
  // The injected EIO is reported under the Windows number 1117, the I/O device error.
  EXPECT_EQ(w.view.Messages()[0], "Error while reading Partition 2 Boot Sector\n" +
                                      SystemErrorText(1117) + "\nBytesRead: 0");
  EXPECT_EQ(w.Pane(PaneId::kPBRhex).Count(), 0);
  // The analysis still runs, but shows no field of a sector it could not read.
  EXPECT_EQ(w.Pane(PaneId::kResult2).Lines(),
            (std::vector<std::string>{
                "-- NTFS or OS/2 HPFS or QNX or Advanced Unix --",
                "Boot record unreadable at sector 4196: " + SystemErrorText(1117)}));
}

TEST(MainForm, FatBootSectorAtLbaZeroHasNoPartitions) {
  // The name starts two bytes into its field and the label is still FAT16, so the match is not
  // tied to the first byte of the field.
  SectorBuffer fat = BootRecordNamed(54, "  FAT16 ");
  WriteLe16(&fat[11], 512);
  test::DiskBytes disk(64);
  disk.PutSector(0, fat);
  auto drive = test::ScriptedDrive(disk);
  Window w({drive});
  EXPECT_EQ(w.form.DiskType(), MainForm::kDiskTypeFat1216);
  EXPECT_EQ(w.view.LabelText(LabelId::kDiskType), "FAT16");
  EXPECT_EQ(w.Pane(PaneId::kResult2).Count(), 22);
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(w.Pane(PartitionPane(n)).Lines(), std::vector<std::string>{"no partitions"});
  }
  // Only sector 0 was read: without a partition table there are no boot records to fetch.
  EXPECT_EQ(drive->ReadCount(), 1u);
  EXPECT_EQ(w.Pane(PaneId::kMessages).Count(), 0);
  w.form.AnalyzePartitionsClick(Sender::kButtonPart2);
  EXPECT_EQ(w.form.SelectedPartition(), 1) << "buttons do nothing without a partition table";
}

TEST(MainForm, DiskTypeRuleIsExactAndCaseSensitive) {
  struct Case {
    size_t offset;
    // A std::string and not a plain pointer, because one case has a zero byte inside. Its length
    // of 8 is given explicitly, or the text would end at the zero and lose the XY behind it.
    std::string text;
    const char* label;
  } cases[] = {{54, "FAT12   ", "FAT12"},
               {54, "fat16   ", "unknown disk / MBR type"},
               {82, "FAT32   ", "FAT32"},
               {54, std::string("FAT16\0XY", 8), "FAT16"}};
  // A name in lower case is no match, and the disk then counts as one with an MBR. The text behind
  // a zero byte does not disturb the match.
  for (const auto& c : cases) {
    test::DiskBytes disk(64);
    disk.PutSector(0, BootRecordNamed(c.offset, c.text));
    Window w({test::ScriptedDrive(disk)});
    EXPECT_EQ(w.view.LabelText(LabelId::kDiskType), c.label) << c.text;
  }
}

TEST(MainForm, UnreadableSectorZeroExplainsAccessRights) {
  auto denied = ThreePartitionDisk();
  // The refused open with EACCES must surface as Windows error 5, access denied, the code that
  // brings up the advice about rights.
  denied->FailOpen(EACCES);
  Window w({denied});
  const std::vector<std::string> expected = {"Errorcode: 5 - " + SystemErrorText(5),
                                             "NumberOfBytesRead : 0",
                                             "",
                                             "",
                                             "ERRORCODE 5 :",
                                             "",
                                             "You need ADMIN rights to see results !!",
                                             "Maybe You are logged in as USER ?"};
  EXPECT_EQ(w.Pane(PaneId::kResult2).Lines(), expected);
  EXPECT_EQ(w.view.LabelText(LabelId::kDiskType), "Disk Type");
  EXPECT_EQ(w.Pane(PaneId::kMBRhex).Count(), 0);
}

TEST(MainForm, GptProtectiveMbrHidesPartitionsTwoToFour) {
  // The single entry of type EEh covers the disk from sector 1 to its end: 1 + 8191 = 8192.
  auto gpt = MbrDrive({{.type = 0xEE, .start = 1, .size = 8191}});
  Window w({gpt, ThreePartitionDisk()});
  for (int n = 2; n <= 4; ++n) {
    EXPECT_FALSE(w.view.PartitionButtonVisible(n));
    EXPECT_FALSE(w.Pane(PartitionPane(n)).IsVisible());
  }
  EXPECT_TRUE(w.view.PartitionButtonVisible(1));
  // Changing to a disk with an ordinary table must undo the hiding, or its partitions would stay
  // out of reach.
  w.SelectDrive(1);
  for (int n = 2; n <= 4; ++n)
    EXPECT_TRUE(w.view.PartitionButtonVisible(n));
}

TEST(MainForm, MissingDrivesLowerTheLimit) {
  Window w({ThreePartitionDisk(), ThreePartitionDisk()});
  // Partition 3 is chosen first to show that a change of drive returns the selection to partition
  // 1.
  w.form.AnalyzePartitionsClick(Sender::kButtonPart3);
  w.SelectDrive(1);
  EXPECT_EQ(w.form.SelectedPartition(), 1);
  EXPECT_EQ(w.view.PartitionButtonColour(1), colours::kDarkBlue);

  // The drives are numbered 0 and 1, so 2 is the first missing one. Asking for it lowers the limit
  // to 2, not to 1: the missing number itself can still be selected.
  w.SelectDrive(2);
  EXPECT_EQ(w.form.DriveNumberLimit(), 2);
  const std::vector<std::string> missing = {"A Drive No. 2 does not exist !",
                                            "------------------------------",
                                            "",
                                            "Windows Error Message :",
                                            "",
                                            SystemErrorText(2)};
  EXPECT_EQ(w.Pane(PaneId::kResult2).Lines(), missing);
  EXPECT_EQ(w.view.LabelText(LabelId::kDiskType), "no Device available");
  EXPECT_EQ(w.view.LabelText(LabelId::kVendorId), "VendorID");
  EXPECT_EQ(w.Pane(PaneId::kMBRhex).Count(), 0);

  w.SelectDrive(3);  // above the limit: put back to it
  EXPECT_EQ(w.view.DriveNumber(), 2);
  EXPECT_EQ(w.Pane(PaneId::kResult2).Line(0), "A Drive No. 2 does not exist !");

  w.SelectDrive(-1);
  // A negative number is reported as missing too but leaves the limit alone. Its line for the
  // system's error text stays empty, where drive 2 had one.
  EXPECT_EQ(w.form.DriveNumberLimit(), 2);
  EXPECT_EQ(w.Pane(PaneId::kResult2).Line(0), "A Drive No. -1 does not exist !");
  EXPECT_EQ(w.Pane(PaneId::kResult2).Line(5), "");
  w.form.AnalyzePartitionsClick(Sender::kButtonPart2);
  // With no drive there is nothing to select, so the button has no effect.
  EXPECT_EQ(w.form.SelectedPartition(), 1);
}

TEST(MainForm, ValueAboveTheLimitAtStartIsPutBack) {
  // One disk under 27 numbers: only the count matters here.
  const std::vector<std::shared_ptr<ScriptedDriveSource>> drives(27, ThreePartitionDisk());
  Window w(drives);
  w.SelectDrive(40);
  // The drives run from 0 to 26. No missing drive has been met, so 40 falls back to the starting
  // limit of 26, and that drive's sector is then shown in full.
  EXPECT_EQ(w.view.DriveNumber(), 26);
  EXPECT_EQ(w.Pane(PaneId::kMBRhex).Count(), 32);
}

TEST(MainForm, BootRecordsOfAnotherDriveAreNeverDecodedAsThisOnes) {
  // Drive 0's partition 1 is NTFS; drive 1's entry 1 claims NTFS from sector 0 on, so its
  // boot record is drive 1's own sector 0.
  auto first = MbrDrive({{.type = 0x07, .start = 100, .size = 2048}},
                        {{100, BootRecordNamed(3, "NTFS    ")}});
  // A start of 0 makes the partition table itself serve as the boot record. Its bytes at offset 3
  // are zero, so the decoded OEM name must be empty.
  auto second = MbrDrive({{.type = 0x07, .start = 0, .size = 2048}});
  Window w({first, second});
  w.SelectDrive(1);
  // A boot record kept from drive 0 would show its NTFS name here.
  EXPECT_EQ(w.Pane(PaneId::kResult2).Line(3), "OEMname              = ");
  EXPECT_EQ(w.form.Sector(1), w.form.Sector(0));
}

TEST(MainForm, MessagesPanelShowsFindingsUntilClosed) {
  // The first partition covers sectors 100 to 1099 and the second 500 to 599, an overlap that the
  // check has to report.
  auto overlapping = MbrDrive(
      {{.type = 0x83, .start = 100, .size = 1000}, {.type = 0x83, .start = 500, .size = 100}});
  Window w({overlapping, ThreePartitionDisk()});
  EXPECT_TRUE(w.view.MessagesPanelVisible());
  w.SelectDrive(1);
  EXPECT_TRUE(w.view.MessagesPanelVisible()) << "a clean result does not hide the panel";
  w.form.Button1Click();
  EXPECT_FALSE(w.view.MessagesPanelVisible());
  // Closing the panel lasts only until the next analysis with findings, which opens it again.
  w.SelectDrive(0);
  EXPECT_TRUE(w.view.MessagesPanelVisible());
}

TEST(WindowTitle, ShowsVersionAndBuildDate) {
  EXPECT_EQ(WindowTitle("Bootlens", "2021/01/25"), "Bootlens   - V 0.8.03 final  2021-01-25");
  // Single-digit months and days are padded, and the slashes become hyphens.
  EXPECT_EQ(BuildDateForTitle("2021/1/5"), "2021-01-05");
}

}  // namespace
}  // namespace bootlens
