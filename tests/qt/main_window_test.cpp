// SPDX-License-Identifier: Apache-2.0
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <cerrno>
#include <optional>

#include "app/qt/banner_image.h"
#include "build_info.h"
#include "diskio/drive_catalogue.h"
#include "diskio/scripted_drive_source.h"
#include "diskio/system_error.h"
#include "health_fixtures.h"
#include "sample_disks.h"
#include "test_disk_image.h"
#include "test_support.h"
#include "window_test_support.h"

namespace bootlens {
namespace {

// The marker colours are fixed numbers, unlike the unmarked button and tooltip colours, which the
// tests read from the window's own palette because they depend on the style.
const QColor kDarkBlue(0, 0, 136);
const QColor kPaleBlue(224, 224, 255);
const QColor kWhite(255, 255, 255);

// Reads the palette's Base role, which a text edit paints behind its text, instead of rendered
// pixels. That is why it also works on a window that was never shown, as in most callers here.
QColor Background(const QWidget& window, const char* pane) {
  return test::Control<QPlainTextEdit>(window, pane)->palette().color(QPalette::Base);
}

// The partition must be 1 to 4. findChild returns null for any other number, and the result is
// dereferenced unchecked.
QColor ButtonColour(const QWidget& window, int partition) {
  const QString name = QStringLiteral("ButtonPart%1").arg(partition);
  return window.findChild<QToolButton*>(name)->palette().color(QPalette::Button);
}

// The button still belongs to the window, so the pointer is good only until window_ is reset.
QToolButton* PartitionButton(const QWidget& window, int partition) {
  return window.findChild<QToolButton*>(QStringLiteral("ButtonPart%1").arg(partition));
}

QString LabelText(const QWidget& window, const char* name) {
  return test::Control<QLabel>(window, name)->text();
}

// Builds the complete text expected in MemoResult2, blank lines included, because callers compare
// the whole list and not single lines. The last line goes through SystemErrorText, so the expected
// wording follows the platform's own error text.
QStringList MissingDriveLines(int drive, int32_t code) {
  return {QStringLiteral("A Drive No. %1 does not exist !").arg(drive),
          QStringLiteral("------------------------------"),
          QString(),
          QStringLiteral("Windows Error Message :"),
          QString(),
          QString::fromStdString(SystemErrorText(code))};
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // Writes the disks as image files and makes them drives 0, 1, ... for the next window.
  void UseDisks(const std::vector<std::vector<uint8_t>>& disks) {
    // The position in the vector becomes the drive number: disks[0] is written to disk0.img and is
    // drive 0, disks[1] is drive 1. A test that steps to another drive depends on this order.
    std::vector<std::string> paths;
    for (size_t i = 0; i < disks.size(); ++i) {
      const auto path = dir_->path() / ("disk" + std::to_string(i) + ".img");
      test::WriteImage(path, disks[i]);
      paths.push_back(path.string());
    }
    // emplace ends the scope of an earlier catalogue before the new one begins, so two are never
    // active through this member.
    catalogue_.emplace(DriveCatalogue::FromPaths(paths));
  }

  // Call this after a catalogue has been set, since the window is filled from the active drives as
  // it opens. The window gets its services from recorded_, so message boxes and opened addresses
  // end up in lists that the tests compare. The reference is valid until window_ is reset or
  // replaced.
  MainWindow& OpenWindow() {
    window_ = std::make_unique<MainWindow>(recorded_.Services());
    return *window_;
  }

  // Holds the image files behind the drives and has to outlive both the catalogue and the window
  // that read them.
  std::unique_ptr<test::TempDir> dir_;
  // Optional because each test chooses its disks first; the scope starts with emplace and ends in
  // cleanup.
  std::optional<ScopedActiveCatalogue> catalogue_;
  // Collects the message texts and the opened addresses, in place of real dialogs and a browser.
  // An empty messages list is how a test shows that nothing was reported.
  test::RecordedServices recorded_;
  std::unique_ptr<MainWindow> window_;

 private slots:
  // Qt Test calls this before each test function and again before each data row, so no row sees
  // the files or recorded messages of the one before.
  void init() {
    dir_ = std::make_unique<test::TempDir>();
    recorded_ = {};
  }

  // Also runs when a check has failed and returned early. The order matters: the window goes
  // first, because it may still be reading a drive, then the catalogue that names the drives, and
  // last the directory with their files.
  void cleanup() {
    window_.reset();
    catalogue_.reset();
    dir_.reset();
  }

  // The sample image that scripts/make-sample-image builds with the real formatting tools.
  void startUpFillsMainAndMbrPages() {
    // Set directly and not through UseDisks, since the sample already exists as a file and its own
    // path is expected in LabelDriveLocation below.
    catalogue_.emplace(DriveCatalogue::FromPaths({test::SampleImagePath()}));
    const MainWindow& w = OpenWindow();

    QCOMPARE(test::Control<QTabWidget>(w, "PageControl1")->currentIndex(), 0);
    QCOMPARE(test::Control<QTabWidget>(w, "PageControl2")->currentIndex(), 0);
    QCOMPARE(LabelText(w, "LabelVendorId"), QStringLiteral("Disk image file"));
    QCOMPARE(LabelText(w, "LabelProductId"), QStringLiteral("sample.img"));
    // 67108864 bytes are 64 MiB, or 131072 sectors of 512 bytes.
    QCOMPARE(LabelText(w, "LabelSerialNumber"), QStringLiteral("67108864 bytes"));
    QCOMPARE(LabelText(w, "LabelDriveLocation"), QString::fromStdString(test::SampleImagePath()));
    QCOMPARE(LabelText(w, "LabelDiskType"), QStringLiteral("unknown disk / MBR type"));

    const QStringList hex = test::PaneLines(w, "MemoMBRhex");
    // One line shows 16 bytes, so the 512 bytes of the sector give 32 lines, and the last one
    // starts at 496, which is 1F0h.
    QCOMPARE(hex.size(), 32);
    // This row holds most of the fourth table entry, which begins at 1EEh. Type 0F stands at 1F2h,
    // the start 70 B9 01 00 is sector 113008 and the length 90 46 00 00 is 18064 sectors. Together
    // they make 131072, the end of the disk. 55 AA closes the sector, and the trailing blank is
    // part of the pane's text.
    QCOMPARE(hex.last(), QStringLiteral("1F0 - 32 07 0F 28 20 08 70 B9 01 00 90 46 00 00 55 AA "));
    QCOMPARE(test::PaneLines(w, "MemoMBRascii").size(), 32);

    QVERIFY(test::PaneLines(w, "MemoPart1").contains(QStringLiteral("Partition Type  =   06h")));
    QVERIFY(test::PaneLines(w, "MemoPart4").contains(QStringLiteral("Partition Type  =   0Fh")));
    // value(0) gives an empty string when the pane has no lines, so an empty pane fails the
    // comparison instead of indexing past the list.
    QCOMPARE(test::PaneLines(w, "MemoResult1").value(0),
             QStringLiteral("-- PartitionNr 1: FAT16 --"));
    QVERIFY(test::PaneLines(w, "MemoResult2")
                .contains(QStringLiteral("VolumeName           = SAMPLEFAT16")));
    // A refilled pane is read from its top.
    QCOMPARE(test::Control<QPlainTextEdit>(w, "MemoResult2")->textCursor().position(), 0);
    QCOMPARE(LabelText(w, "Label1"), QStringLiteral("Boot Record of Partition 1"));
    QVERIFY(test::PaneLines(w, "MemoPBRhex").value(0).startsWith(QStringLiteral("000 - EB 3C 90")));

    // Colours: partition 1 marked, the others white, the boot record in tooltip colour.
    QCOMPARE(ButtonColour(w, 1), kDarkBlue);
    // An unmarked button keeps the palette's ordinary colour, which differs between styles and so
    // is not written as a number.
    QCOMPARE(ButtonColour(w, 2), w.palette().color(QPalette::Button));
    QCOMPARE(Background(w, "MemoPart1"), kPaleBlue);
    QCOMPARE(Background(w, "MemoPart2"), kWhite);
    QCOMPARE(Background(w, "MemoPBRhex"), w.palette().color(QPalette::ToolTipBase));
    QCOMPARE(Background(w, "MemoResult1"), w.palette().color(QPalette::ToolTipBase));

    // isHidden is true only for a widget hidden in its own right. isVisible would be false for
    // every child here, because the window itself has not been shown.
    QVERIFY(test::Control<QWidget>(w, "PanelMessages")->isHidden());
    QVERIFY(recorded_.messages.isEmpty());
  }

  // An empty entry is greyed out.
  void emptyEntryIsGreyedOut() {
    UseDisks({test::ThreePartitionDisk()});
    const MainWindow& w = OpenWindow();
    // The fourth entry of this disk is the empty one. Both its background and its text turn grey,
    // while the text of the used entry 3 stays black, so the greying is tied to the entry and not
    // applied to all panes.
    QCOMPARE(Background(w, "MemoPart4"), QColor(238, 238, 238));
    QCOMPARE(test::Control<QPlainTextEdit>(w, "MemoPart4")->palette().color(QPalette::Text),
             QColor(170, 170, 170));
    QCOMPARE(test::Control<QPlainTextEdit>(w, "MemoPart3")->palette().color(QPalette::Text),
             QColor(0, 0, 0));
  }

  // The analysis and bootRecord columns hold beginnings of lines, as they are checked with
  // startsWith. An empty bootRecord selects the other branch of the test, where the boot-record
  // panes must have no lines.
  void clickingEachPartitionButton_data() {
    QTest::addColumn<int>("partition");
    QTest::addColumn<QString>("analysis");
    QTest::addColumn<QString>("bootRecord");
    QTest::newRow("FAT16") << 1 << "-- PartitionNr 1: FAT16 --"
                           << "000 - EB 3C 90 4D 53 44 4F 53";
    QTest::newRow("NTFS") << 2 << "-- PartitionNr 2: NTFS or HPFS --"
                          << "000 - EB 52 90 4E 54 46 53 20";
    QTest::newRow("FAT32") << 3 << "-- PartitionNr 3: FAT32 (LBA) --"
                           << "000 - EB 58 90 4D 53 44 4F 53";
    // The text after the number is left open for the empty entry; only the partition number in the
    // heading is checked.
    QTest::newRow("empty") << 4 << "-- PartitionNr 4: "
                           << "";
  }

  void clickingEachPartitionButton() {
    QFETCH(int, partition);
    QFETCH(QString, analysis);
    QFETCH(QString, bootRecord);
    UseDisks({test::ThreePartitionDisk()});
    const MainWindow& w = OpenWindow();

    QTest::mouseClick(PartitionButton(w, partition), Qt::LeftButton);

    // Choosing a partition must leave the drive selection alone.
    QCOMPARE(w.Controls().spin_edit1->value(), 0);
    // Goes through all four buttons, so that a mark left behind on the previously chosen one is
    // noticed. Partition 1 is marked at start-up, which makes this matter for rows 2 to 4.
    for (int n = 1; n <= 4; ++n) {
      QCOMPARE(ButtonColour(w, n),
               n == partition ? kDarkBlue : w.palette().color(QPalette::Button));
    }
    const QString pane = QStringLiteral("MemoPart%1").arg(partition);
    // The byte array from toLatin1 is a temporary that lives until the whole call has returned, so
    // the pointer taken from it is still good inside Background.
    QCOMPARE(Background(w, pane.toLatin1().constData()), kPaleBlue);
    QVERIFY(test::PaneLines(w, "MemoResult1").value(0).startsWith(analysis));
    if (bootRecord.isEmpty()) {
      // An empty entry: boot-record panes emptied and white, no message.
      QVERIFY(test::PaneLines(w, "MemoPBRhex").isEmpty());
      QVERIFY(test::PaneLines(w, "MemoPBRascii").isEmpty());
      QCOMPARE(Background(w, "MemoPBRhex"), kWhite);
    } else {
      QCOMPARE(LabelText(w, "Label1"),
               QStringLiteral("Boot Record of Partition %1").arg(partition));
      QVERIFY(test::PaneLines(w, "MemoPBRhex").value(0).startsWith(bootRecord));
      QCOMPARE(Background(w, "MemoPBRhex"), w.palette().color(QPalette::ToolTipBase));
    }
    QVERIFY(recorded_.messages.isEmpty());
  }

  void gptProtectiveMbrHidesPartitionsTwoToFour() {
    // Drive 0 has the protective entry and drive 1 an ordinary table, so one window goes through
    // both the hiding and the return of the controls.
    UseDisks({test::GptProtectiveDisk(), test::ThreePartitionDisk()});
    MainWindow& w = OpenWindow();
    QVERIFY(!PartitionButton(w, 1)->isHidden());
    QVERIFY(!test::Control<QWidget>(w, "MemoPart1")->isHidden());
    // Button and pane are hidden as a pair, and only for entries 2 to 4. Entry 1 holds the
    // protective entry itself and stays.
    for (int n = 2; n <= 4; ++n) {
      QVERIFY(PartitionButton(w, n)->isHidden());
      QVERIFY(w.findChild<QWidget*>(QStringLiteral("MemoPart%1").arg(n))->isHidden());
    }
    // Outside the panes, a line points to the tab that lists the GPT's partitions.
    QLabel* hint = test::Control<QLabel>(w, "DiskHint");
    QVERIFY(!hint->isHidden());
    QVERIFY(hint->text().contains(QStringLiteral("the Disk Map tab lists its partitions")));

    // They come back with a disk whose entry 1 has another type, and the line goes.
    w.Controls().spin_edit1->setValue(1);
    for (int n = 2; n <= 4; ++n) {
      QVERIFY(!PartitionButton(w, n)->isHidden());
      QVERIFY(!w.findChild<QWidget*>(QStringLiteral("MemoPart%1").arg(n))->isHidden());
    }
    QVERIFY(hint->isHidden());
  }

  void steppingToMissingDriveLowersTheLimit() {
    UseDisks({test::ThreePartitionDisk()});
    MainWindow& w = OpenWindow();
    QSpinBox* spin = w.Controls().spin_edit1;
    // The spy starts after the window has opened, so it counts only the changes made by the steps
    // below.
    QSignalSpy changes(spin, &QSpinBox::valueChanged);

    // Goes from 0 to 1, a number no drive has, since the catalogue holds a single disk.
    spin->stepUp();
    const QStringList expected = MissingDriveLines(1, SystemErrorFromErrno(ENOENT));
    QCOMPARE(test::PaneLines(w, "MemoResult2"), expected);
    // The limit becomes the first missing number and not the last existing one, so the missing
    // drive can still be selected and its error seen.
    QCOMPARE(w.Form().DriveNumberLimit(), 1);
    QCOMPARE(LabelText(w, "LabelDiskType"), QStringLiteral("no Device available"));
    // With no drive, the label falls back to its placeholder text, and nothing of drive 0 may be
    // left showing.
    QCOMPARE(LabelText(w, "LabelVendorId"), QStringLiteral("VendorID"));
    QCOMPARE(LabelText(w, "LabelDriveLocation"), QStringLiteral("no drive"));
    QVERIFY(test::PaneLines(w, "MemoMBRhex").isEmpty());

    // One step further is put back to the limit; that correction raises no second change.
    spin->stepUp();
    QCOMPARE(spin->value(), 1);
    // The two changes are 0 to 1 and 1 to 2. Setting 2 back to 1 is not signalled; if it were, the
    // count would be 3 and the missing drive would be handled once more.
    QCOMPARE(changes.count(), 2);
    QCOMPARE(test::PaneLines(w, "MemoResult2"), expected);

    // Back on drive 0 the window must fill itself again, which shows that the error state is not
    // final.
    spin->stepDown();
    QCOMPARE(LabelText(w, "LabelVendorId"), QStringLiteral("Disk image file"));
    QCOMPARE(test::PaneLines(w, "MemoResult1").value(0),
             QStringLiteral("-- PartitionNr 1: FAT16 --"));
    QVERIFY(recorded_.messages.isEmpty());
  }

  void minusOneIsTheNoDriveState() {
    UseDisks({test::ThreePartitionDisk()});
    MainWindow& w = OpenWindow();
    w.Controls().spin_edit1->setValue(-1);

    // The drive number and the error code are both -1 here, as no drive was tried and there is no
    // system error to translate from errno.
    QCOMPARE(test::PaneLines(w, "MemoResult2"), MissingDriveLines(-1, -1));
    QCOMPARE(LabelText(w, "LabelDiskType"), QStringLiteral("no Device available"));
    // The limit is still 26. Choosing -1 does not lower it, whereas stepping to a missing drive
    // does.
    QCOMPARE(w.Form().DriveNumberLimit(), 26);
    for (const char* pane : {"MemoMBRhex", "MemoPBRhex", "MemoPart1", "MemoResult1"}) {
      // The pane's name is the failure message; without it a failure would not tell which of the
      // four had text left.
      QVERIFY2(test::PaneLines(w, pane).isEmpty(), pane);
    }
    // The partition buttons do nothing while no drive is selected.
    QTest::mouseClick(PartitionButton(w, 2), Qt::LeftButton);
    QVERIFY(test::PaneLines(w, "MemoResult1").isEmpty());
    QCOMPARE(ButtonColour(w, 2), w.palette().color(QPalette::Button));
    QVERIFY(recorded_.messages.isEmpty());
  }

  void titleCarriesVersionAndBuildDate() {
    UseDisks({test::ThreePartitionDisk()});
    MainWindow& w = OpenWindow();
    // Before the first show the title is the bare name. The version and the date are added when
    // the window is shown.
    QCOMPARE(w.windowTitle(), QStringLiteral("Bootlens"));
    w.show();
    // The build date is stored with slashes and displayed with hyphens, so the expected text needs
    // the same replacement.
    const QString date =
        QString::fromLatin1(build_info::kBuildDate).replace(QLatin1Char('/'), QLatin1Char('-'));
    const QString expected = QStringLiteral("Bootlens   - V %1  %2")
                                 .arg(QString::fromLatin1(build_info::kVersionText), date);
    QCOMPARE(w.windowTitle(), expected);
    // A second show must not append the version again; the title has to come out the same.
    w.hide();
    w.show();
    QCOMPARE(w.windowTitle(), expected);
  }

  void unreadableBootRecordIsReportedInAMessageBox() {
    UseDisks({test::UnreadablePartitionTwoDisk()});
    const MainWindow& w = OpenWindow();
    QVERIFY(recorded_.messages.isEmpty());  // partition 1 reads fine

    QTest::mouseClick(PartitionButton(w, 2), Qt::LeftButton);
    // Exactly one message is expected for one click, even though the boot record is shown in two
    // panes.
    QCOMPARE(recorded_.messages.size(), 1);
    const QStringList lines = recorded_.messages.first().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    // The middle line is counted but its text is not compared. The first line must name the
    // partition that was clicked, here 2, and the last one the number of bytes that were read.
    QCOMPARE(lines[0], QStringLiteral("Error while reading Partition 2 Boot Sector"));
    QCOMPARE(lines[2], QStringLiteral("BytesRead: 0"));
    QVERIFY(test::PaneLines(w, "MemoPBRhex").isEmpty());
    QCOMPARE(Background(w, "MemoPBRhex"), kWhite);
    // The analysis still runs.
    QCOMPARE(test::PaneLines(w, "MemoResult1").value(0),
             QStringLiteral("-- PartitionNr 2: NTFS or HPFS --"));
  }

  void messagesPanelShowsFindingsUntilClosed() {
    UseDisks({test::MismatchedTypeDisk()});
    const MainWindow& w = OpenWindow();
    auto* panel = test::Control<QWidget>(w, "PanelMessages");
    QVERIFY(!panel->isHidden());
    QVERIFY(test::PaneLines(w, "MemoMessages")
                .contains(QStringLiteral("WARNING: File System in MBR and PBR not equal !")));

    // Button1 is the panel's Close button, as the caption test below confirms.
    QTest::mouseClick(test::Control<QPushButton>(w, "Button1"), Qt::LeftButton);
    QVERIFY(panel->isHidden());
  }

  void layoutButtonFillsBothTablePanes() {
    catalogue_.emplace(DriveCatalogue::FromPaths({test::SampleImagePath()}));
    const MainWindow& w = OpenWindow();
    QTest::mouseClick(test::Control<QPushButton>(w, "ButtonIOCLT"), Qt::LeftButton);
    // The system's view on the left, the one rebuilt from raw sectors on the right.
    QVERIFY(test::PaneLines(w, "MemoIOCTL2").value(0).startsWith(QStringLiteral("PartitionCount")));
    QVERIFY(test::PaneLines(w, "MemoIOCTL1").value(0).startsWith(QStringLiteral("PartitionCount")));
    QVERIFY(recorded_.messages.isEmpty());
  }

  // The map is read when its tab opens; a row chosen shows that partition's fields, and the
  // page follows the drive.
  void diskMapTabListsPartitionsAndFollowsTheDrive() {
    // The ordinary table is drive 0 here and the protective one drive 1, so changing the drive
    // shrinks the list from three rows to one.
    UseDisks({test::ThreePartitionDisk(), test::GptProtectiveDisk()});
    const MainWindow& w = OpenWindow();
    auto* table = test::Control<QTableWidget>(w, "TableDiskMap");
    // No rows yet: opening the window alone does not read the map.
    QCOMPARE(table->rowCount(), 0);
    test::Control<QTabWidget>(w, "PageControl1")->setCurrentIndex(4);
    QCOMPARE(test::Control<QTabWidget>(w, "PageControl1")->tabText(4), QStringLiteral("Disk Map"));
    // Three rows for four table entries, because the empty entry gets none.
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("127"));
    // The fields of the first partition appear without a click on any row.
    QVERIFY(test::PaneLines(w, "MemoDiskMapFields").value(0).startsWith("Partition 1, primary"));
    // Rows count from 0 and partitions from 1, so row 2 is partition 3.
    table->setCurrentCell(2, 0);
    QVERIFY(test::PaneLines(w, "MemoDiskMapFields").value(0).startsWith("Partition 3, primary"));
    // The Disk Map tab stays open during the change, so the table must be read anew without the
    // tab being opened again.
    test::Control<QSpinBox>(w, "SpinEdit1")->setValue(1);
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 6)->text(), QStringLiteral("EEh"));
    QVERIFY(recorded_.messages.isEmpty());
  }

  // The search runs off the window's thread: the button starts it, the finds outside every
  // table are highlighted, and the proposed script goes to the clipboard.
  void searchTabFindsAVolumeNoTableLists() {
    test::DiskBytes disk(16384);
    // Only a boot sector is put on the disk and no table entry points to it, so the volume can be
    // found just by scanning. It covers sectors 2048 to 6143 of the 16384.
    disk.PutSector(2048, test::Fat16BootSector(2048, 4096));
    UseDisks({disk.bytes()});
    const MainWindow& w = OpenWindow();
    auto* page_control = test::Control<QTabWidget>(w, "PageControl1");
    page_control->setCurrentIndex(static_cast<int>(PageId::kSearch));
    // Comparing the caption ties the PageId value to the real tab order; a page inserted without a
    // matching enum value shows up here.
    QCOMPARE(page_control->tabText(page_control->currentIndex()), QStringLiteral("Search"));
    auto* start = test::Control<QPushButton>(w, "ButtonSearch");
    auto* table = test::Control<QTableWidget>(w, "TableSearch");
    start->click();
    // The button is disabled before click returns, so a second search cannot be started. The check
    // below then runs the event loop for up to 20 seconds until the button is enabled again.
    QVERIFY(!start->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 20000);
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("2048"));
    QCOMPARE(table->item(0, 11)->text(), QStringLiteral("no"));
    // Any colour other than the table's normal background counts as the highlight; the exact shade
    // is left open.
    QVERIFY(table->item(0, 0)->background().color() != table->palette().color(QPalette::Base));
    QVERIFY(LabelText(w, "LabelSearchSummary").startsWith("1 found, 1 outside every table"));
    auto* copy = test::Control<QPushButton>(w, "ButtonCopySfdisk");
    QVERIFY(copy->isEnabled());
    copy->click();
    // The start and size in the script are those given to the boot sector above, so they have
    // travelled from the raw sector through the search to the clipboard. The full text is printed
    // when the check fails.
    QVERIFY2(QApplication::clipboard()->text().contains("start=2048, size=4096, type=1"),
             qPrintable(QApplication::clipboard()->text()));
  }

  // Cancel stops the search after the block it reads and says so.
  void cancelStopsTheSearch() {
    // 256 MiB of one repeated byte give the search enough to read that it is still under way when
    // Cancel is clicked right after the start.
    UseDisks({std::vector<uint8_t>(size_t{256} << 20, 0xF6)});
    const MainWindow& w = OpenWindow();
    auto* start = test::Control<QPushButton>(w, "ButtonSearch");
    auto* cancel = test::Control<QPushButton>(w, "ButtonSearchCancel");
    // Cancel is enabled only while a search runs; it is checked before, during and after.
    QVERIFY(!cancel->isEnabled());
    start->click();
    QVERIFY(cancel->isEnabled());
    cancel->click();
    // The click on Cancel only asks for the stop. The search ends on its own thread, so the test
    // waits until Start is enabled again before it reads the summary.
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 20000);
    QVERIFY(!cancel->isEnabled());
    QVERIFY2(LabelText(w, "LabelSearchSummary").contains("cancelled"),
             qPrintable(LabelText(w, "LabelSearchSummary")));
  }

  // Closing the window while a search runs stops the search and waits for it.
  void closingTheWindowCancelsTheSearch() {
    // The disk is large so that the search is still reading when the window is destroyed.
    UseDisks({std::vector<uint8_t>(size_t{256} << 20)});
    OpenWindow();
    test::Control<QPushButton>(*window_, "ButtonSearch")->click();
    // There is nothing left to compare afterwards: the test passes when the destructor returns
    // without a crash or a hang. cleanup then finds window_ already empty and removes the image
    // file.
    window_.reset();
  }

  void logButtonWritesTheLogWithTheComment() {
    UseDisks({test::ThreePartitionDisk()});
    const MainWindow& w = OpenWindow();
    // The log is written to the current directory, so the test moves into its temporary one and
    // keeps the old path to return to.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QString::fromStdString(dir_->path().string())));
    test::Control<QLineEdit>(w, "EditComment")->setText(QStringLiteral("made by the test"));
    QTest::mouseClick(test::Control<QPushButton>(w, "ButtonLogFile"), Qt::LeftButton);
    const QStringList logs = QDir().entryList({QStringLiteral("*.txt")}, QDir::Files);
    // With no log written, value(0) is an empty name and open fails, which is reported below by
    // the checks on the list and on opened.
    QFile log(logs.value(0));
    const bool opened = log.open(QIODevice::ReadOnly);
    // The old directory is restored before the first comparison. A failing check leaves the
    // function at once, and the process would otherwise stay in a directory that cleanup removes.
    QDir::setCurrent(previous);

    QCOMPARE(recorded_.messages, QStringList{QStringLiteral("LOG-File created !")});
    QCOMPARE(logs.size(), 1);
    QVERIFY(opened);
    // The file was opened while its relative name still resolved, so it can be read after the move
    // back. It is not opened in text mode, so the \r\n line end arrives unchanged.
    QCOMPARE(log.readLine(), QByteArray("made by the test\r\n"));
  }

  void bannerOpensTheDonationAddress() {
    UseDisks({test::ThreePartitionDisk()});
    const MainWindow& w = OpenWindow();
    QTest::mouseClick(test::Control<BannerImage>(w, "Image1"), Qt::LeftButton);
    // The address is compared as a one-element list, so one click must open it exactly once.
    QCOMPARE(recorded_.opened,
             QList<QUrl>{QUrl(QString::fromLatin1(build_info::kDonationAddress))});
  }

  void exitClosesTheWindow() {
    UseDisks({test::ThreePartitionDisk()});
    MainWindow& w = OpenWindow();
    // The window has to be shown first; otherwise the final isVisible check would hold even if the
    // button did nothing.
    w.show();
    QTest::mouseClick(test::Control<QPushButton>(w, "ButtonExit"), Qt::LeftButton);
    QVERIFY(!w.isVisible());
  }

  void fixedSizeAndFonts() {
    UseDisks({test::ThreePartitionDisk()});
    const MainWindow& w = OpenWindow();
    QCOMPARE(w.size(), QSize(900, 676));
    // Equal minimum and maximum sizes are what keeps the user from resizing the window.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));

    // "Courier New" is asked for; whatever stands in must be fixed-pitch at 12 pixels.
    const QFont pane_font = test::Control<QPlainTextEdit>(w, "MemoResult1")->font();
    // QFont reports the family that was asked for and QFontInfo the one actually found, so the
    // first holds even on a machine without Courier New.
    QCOMPARE(pane_font.family(), QStringLiteral("Courier New"));
    QCOMPARE(pane_font.pixelSize(), 12);
    QVERIFY2(QFontInfo(pane_font).fixedPitch(), qPrintable(QFontInfo(pane_font).family()));

    const QFont about_font = test::Control<QLabel>(w, "Label8")->font();
    QCOMPARE(about_font.family(), QStringLiteral("Arial"));
    QCOMPARE(about_font.pixelSize(), 13);
    // The label's font must be proportional, the opposite of the panes, so a fallback that turned
    // every font into a fixed-pitch one would fail here.
    QVERIFY2(!QFontInfo(about_font).fixedPitch(), qPrintable(QFontInfo(about_font).family()));
  }

  void controlsCarryTheirCaptions() {
    UseDisks({test::ThreePartitionDisk()});
    const MainWindow& w = OpenWindow();
    // Each pair is a control's object name and its caption. The name serves both for the lookup
    // and as the failure message.
    const std::pair<const char*, const char*> kLabels[] = {
        {"Label2", "Select Drive :"},
        {"LabelVendorId2", "VendorId"},
        {"LabelProductId1", "ProductID"},
        {"LabelSerialNumber1", "SerialNumber"},
        {"LabelDiskType2", "Disk Type:"},
        {"LabelSmart", "S.M.A.R.T."},
        {"LabelSmartAvailable", "not available"},
        {"Label6", "HERE:  Please enter a comment for 1st line of Logfile"},
        {"Label7", "For example:  the Size in MB of the partition You've created !"},
        {"Label3", "Master Boot Record"},
        {"Label4", "EXPERIMENTAL:    Self retrieved by RAWREADING sectors :"},
        {"Label5", "Bootlens"},
        {"Label8", "Program written by Quarrystone"},
        {"Label9", "For more information please visit"},
        {"Label11", build_info::kWebAddress},
        {"LabelLicence", "Released under the Apache License 2.0"},
    };
    for (const auto& [name, caption] : kLabels) {
      // The pointer is checked before LabelText dereferences it, so a renamed control gives a
      // named failure and not a crash.
      QVERIFY2(test::Control<QLabel>(w, name) != nullptr, name);
      QCOMPARE(LabelText(w, name), QString::fromUtf8(caption));
    }
    QCOMPARE(
        LabelText(w, "Label10"),
        QStringLiteral("or write to  %1  !").arg(QString::fromLatin1(build_info::kMailAddress)));

    const std::pair<const char*, const char*> kButtons[] = {
        {"SpeedButton2", "Get S.M.A.R.T. report"},
        {"SpeedButton1", "Get S.M.A.R.T. report"},
        {"ButtonLogFile", "Create Log-File"},
        {"ButtonIOCLT", "Get Partition Table via IOCTL_DISK_GET_DRIVE_LAYOUT"},
        {"Button1", "Close"},
        {"ButtonExit", "Exit"},
        {"ButtonPart1", "Partition 1"},
        {"ButtonPart4", "Partition 4"},
    };
    for (const auto& [name, caption] : kButtons) {
      // Looked up by the common base class, since the list mixes tool buttons such as ButtonPart1
      // with push buttons such as ButtonExit.
      auto* button = test::Control<QAbstractButton>(w, name);
      QVERIFY2(button != nullptr, name);
      QCOMPARE(button->text(), QString::fromLatin1(caption));
    }

    // The order counts as well as the wording: the Disk Map test opens its page by index 4, and
    // PageId values are used as tab indexes.
    const QStringList pages = {"Main Page",
                               "Master Boot Record",
                               "Partition Boot Record",
                               "SmartReport",
                               "Disk Map",
                               "Sectors",
                               "Search",
                               "Files",
                               "Boot",
                               "About"};
    auto* page_control = test::Control<QTabWidget>(w, "PageControl1");
    // The counts are compared first, so an added page fails here and is not passed over by the
    // loop.
    QCOMPARE(page_control->count(), pages.size());
    for (int i = 0; i < pages.size(); ++i)
      QCOMPARE(page_control->tabText(i), pages[i]);
    auto* mbr_pages = test::Control<QTabWidget>(w, "PageControl2");
    QCOMPARE(mbr_pages->tabText(0), QStringLiteral("MBR"));
    QCOMPARE(mbr_pages->tabText(1), QStringLiteral("Partition Table Content"));

    // Until a report is fetched, the pane's text is its own name.
    QCOMPARE(test::PaneLines(w, "MemoSmart"), QStringList{QStringLiteral("MemoSmart")});
    QVERIFY(test::Control<QPlainTextEdit>(w, "MemoResult2")->isReadOnly());
    QVERIFY(!test::Control<QPlainTextEdit>(w, "MemoIOCTL1")->isReadOnly());
    // The range must reach down to -1, the no-drive state, and up to at least 26, the limit the
    // form starts from.
    QCOMPARE(w.Controls().spin_edit1->minimum(), -1);
    QVERIFY(w.Controls().spin_edit1->maximum() >= 26);
  }

  // Identity texts are shown as they are: padding kept, markup characters not interpreted.
  void labelsShowTextsUnchanged() {
    UseDisks({test::ThreePartitionDisk()});
    MainWindow& w = OpenWindow();
    // The text has both markup and two trailing blanks, so a label that interprets tags or trims
    // its text would be caught.
    w.View().SetLabelText(LabelId::kVendorId, "<b>ATA</b>  ");
    QCOMPARE(LabelText(w, "LabelVendorId"), QStringLiteral("<b>ATA</b>  "));
    // QLabel's automatic format would take this text for rich text and show it in bold without the
    // tags.
    QCOMPARE(test::Control<QLabel>(w, "LabelVendorId")->textFormat(), Qt::PlainText);
    QCOMPARE(w.View().LabelText(LabelId::kVendorId), std::string("<b>ATA</b>  "));
  }

  // A long device path is cut at the panel's edge; the columns of the fixed window stay put.
  void longLabelTextsKeepTheLayout() {
    UseDisks({test::ThreePartitionDisk()});
    MainWindow& w = OpenWindow();
    w.show();
    // Lets the first layout finish, so the rectangle taken next is the settled one.
    QTest::qWait(50);
    const QRect result2 = test::Control<QWidget>(w, "MemoResult2")->geometry();
    // 316 characters, far more than the panel can show in a window 900 pixels wide.
    const std::string long_path = "/dev/disk/by-id/" + std::string(300, 'x');
    w.View().SetLabelText(LabelId::kDriveLocation, long_path);
    QTest::qWait(50);  // the layout requests travel up the nested panels
    QCOMPARE(test::Control<QWidget>(w, "MemoResult2")->geometry(), result2);
    // The part that is cut off remains readable, because the tooltip carries the whole path.
    QCOMPARE(test::Control<QLabel>(w, "LabelDriveLocation")->toolTip(),
             QString::fromStdString(long_path));
  }

  // The health view beside the S.M.A.R.T. report: the verdict in its colour, the attributes
  // as a table with the failing one marked; the report's pane keeps its text.
  void healthButtonShowsVerdictAndAttributeTable() {
    // A scripted drive is used because the attributes come from a device's answers, which an image
    // file cannot give.
    auto drive = std::make_shared<ScriptedDriveSource>(std::vector<uint8_t>(512), "/dev/sdb");
    auto rows = test::QemuAttributes();
    // Value and worst are set together so that the attribute is failing now and not only in the
    // past; cell (3, 8) depends on this.
    rows[3].value = rows[3].worst = 20;  // Reallocated_Sector_Ct below its threshold of 36
    drive->SetDevice(test::SataHealthDevice(rows));
    catalogue_.emplace(test::CatalogueOf({drive}));
    MainWindow& w = OpenWindow();
    // Taken before the click and compared at the end, which shows that the health view does not
    // write into the report's pane.
    const QStringList smart_before = test::PaneLines(w, "MemoSmart");

    test::Control<QToolButton>(w, "ButtonHealth")->click();
    QCOMPARE(test::Control<QTabWidget>(w, "PageControl1")->currentIndex(),
             static_cast<int>(PageId::kSmartReport));
    QCOMPARE(test::Control<QTabWidget>(w, "PageControlSmart")->tabText(1),
             QStringLiteral("Drive health"));
    // Two levels of tabs have to change: the outer one to the S.M.A.R.T. page and the inner one to
    // the second tab.
    QCOMPARE(test::Control<QTabWidget>(w, "PageControlSmart")->currentIndex(), 1);
    const QColor red(240, 140, 140);
    auto* verdict = test::Control<QLabel>(w, "LabelHealthVerdict");
    QCOMPARE(verdict->text(),
             QStringLiteral("FAILED  -  a pre-failure attribute is at or below its threshold"));
    // A label is filled with the Window role, whereas text panes use Base. The same red marks the
    // failing row below.
    QCOMPARE(verdict->palette().color(QPalette::Window), red);

    auto* grid = test::Control<QTableWidget>(w, "GridHealth");
    QCOMPARE(grid->rowCount(), 7);
    QCOMPARE(grid->columnCount(), 10);
    QCOMPARE(grid->horizontalHeaderItem(5)->text(), QStringLiteral("Thresh"));
    QCOMPARE(grid->item(3, 1)->text(), QStringLiteral("Reallocated_Sector_Ct"));
    QCOMPARE(grid->item(3, 8)->text(), QStringLiteral("Failing now"));
    QCOMPARE(grid->item(3, 0)->background().color(), red);
    // Row 0 has no brush at all, so the marking is limited to the failing attribute.
    QCOMPARE(grid->item(0, 0)->background().style(), Qt::NoBrush);
    QVERIFY(test::PaneLines(w, "MemoHealth")
                .contains(QStringLiteral("Model                     : WDC WD10EZEX-08WN4A0")));
    QCOMPARE(test::PaneLines(w, "MemoSmart"), smart_before);
  }

  void messageTextsBreakLinesAtCarriageReturns() {
    UseDisks({test::ThreePartitionDisk()});
    MainWindow& w = OpenWindow();
    w.View().ShowMessage("one\r\ntwo\rthree\nfour");
    // \r\n counts as one break, not two: the text gives four lines with no empty one between "one"
    // and "two". A lone \r becomes a break as well.
    QCOMPARE(recorded_.messages.value(0), QStringLiteral("one\ntwo\nthree\nfour"));
  }
};

}  // namespace bootlens

// Without a display the window tests run on the offscreen platform.
static void ForceOffscreenWhenHeadless() {
  // True when the variable is unset or empty. A platform chosen by the caller is kept, so the
  // tests can still be watched on a real display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
}
// Runs before main, and so before QTEST_MAIN creates the application object, which reads the
// variable only once while it starts.
Q_CONSTRUCTOR_FUNCTION(ForceOffscreenWhenHeadless)

QTEST_MAIN(bootlens::MainWindowTest)
#include "main_window_test.moc"
