// SPDX-License-Identifier: Apache-2.0
// The Sectors tab on the GPT sample disk: going to sectors by address, name, bookmark, buttons
// and keys; the structure's fields coloured in the hex with failing ones in red; a sector that
// cannot be read showing its error and nothing of the sector shown before.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "app/qt/main_window.h"
#include "app/qt/sectors_page.h"
#include "diskio/drive_catalogue.h"
#include "diskmap/build_disk_map.h"
#include "sample_disks.h"
#include "sectorview/sector_bookmarks.h"
#include "test_support.h"
#include "window_test_support.h"

namespace bootlens {

class SectorsPageTest : public QObject {
  Q_OBJECT

 private:
  MainWindow& OpenSectorsPage() {
    window_ = std::make_unique<MainWindow>(recorded_.Services());
    window_->show();
    // Shortcuts and focus need the active window.
    window_->activateWindow();
    if (!QTest::qWaitForWindowActive(window_.get()))
      qWarning("the window did not become active");
    test::Control<QTabWidget>(*window_, "PageControl1")
        ->setCurrentIndex(static_cast<int>(PageId::kSectors));
    return *window_;
  }

  QString Heading() const { return test::Control<QLabel>(*window_, "LabelSectorHeading")->text(); }

  void GoTo(const QString& text) {
    auto* edit = test::Control<QLineEdit>(*window_, "EditGoToSector");
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
  }

  // The field table's row of `name`; -1 when there is none.
  int FieldRow(const QString& name) const {
    auto* table = test::Control<QTableWidget>(*window_, "TableSectorFields");
    for (int r = 0; r < table->rowCount(); ++r) {
      if (table->item(r, 0)->text() == name)
        return r;
    }
    return -1;
  }

  std::optional<ScopedActiveCatalogue> catalogue_;
  test::RecordedServices recorded_;
  std::unique_ptr<MainWindow> window_;
  const std::string gpt_sample_ = BOOTLENS_GPT_SAMPLE_IMAGE;

 private slots:
  void cleanup() {
    window_.reset();
    catalogue_.reset();
  }

  void opensAtSectorZeroWithEveryBookmark() {
    catalogue_.emplace(DriveCatalogue::FromPaths({gpt_sample_}));
    MainWindow& w = OpenSectorsPage();
    QCOMPARE(Heading(), QStringLiteral("Sector 0 of 0..131071 at byte 0h: protective MBR"));
    const QStringList hex = test::PaneLines(w, "MemoSectorHex");
    QCOMPARE(hex.size(), 32);
    QCOMPARE(hex.last().left(53),
             QStringLiteral("01F0  00 00 00 00 00 00 00 00 00 00 00 00 00 00 55 AA"));

    const DiskMap map = BuildDiskMap(*ActiveCatalogue().OpenContext(0));
    const std::vector<SectorBookmark> marks = SectorBookmarks(map);
    auto* list = test::Control<QListWidget>(w, "ListSectorBookmarks");
    QCOMPARE(list->count(), static_cast<int>(marks.size()));
    for (int i = 0; i < list->count(); ++i) {
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                        list->visualItemRect(list->item(i)).center());
      QVERIFY2(Heading().endsWith(
                   QString::fromStdString(": " + marks[static_cast<size_t>(i)].structure)),
               qPrintable(Heading()));
    }
  }

  void goesToAddressesNamesButtonsAndKeys() {
    catalogue_.emplace(DriveCatalogue::FromPaths({gpt_sample_}));
    MainWindow& w = OpenSectorsPage();
    GoTo(QStringLiteral("p1"));
    QCOMPARE(Heading(),
             QStringLiteral("Sector 2048 of 0..131071 at byte 100000h: FAT32 boot sector"));
    QTest::keyClick(test::Control<QPlainTextEdit>(w, "MemoSectorHex"), Qt::Key_PageDown);
    QVERIFY(Heading().startsWith(QStringLiteral("Sector 2049 ")));
    QVERIFY(Heading().endsWith(QStringLiteral("FAT32 FSInfo sector")));
    QTest::keyClick(test::Control<QPlainTextEdit>(w, "MemoSectorHex"), Qt::Key_PageUp);
    QVERIFY(Heading().startsWith(QStringLiteral("Sector 2048 ")));
    test::Control<QToolButton>(w, "ButtonLastSector")->click();
    QVERIFY(Heading().endsWith(QStringLiteral("131071 at byte 3FFFE00h: GPT backup header")));
    test::Control<QToolButton>(w, "ButtonNextSector")->click();  // nothing after the last
    QVERIFY(Heading().startsWith(QStringLiteral("Sector 131071 ")));
    test::Control<QToolButton>(w, "ButtonFirstSector")->click();
    QVERIFY(Heading().startsWith(QStringLiteral("Sector 0 ")));
    test::Control<QToolButton>(w, "ButtonPreviousSector")->click();  // nothing before the first
    QVERIFY(Heading().startsWith(QStringLiteral("Sector 0 ")));
    GoTo(QStringLiteral("0x800"));
    QVERIFY(Heading().startsWith(QStringLiteral("Sector 2048 ")));

    // Ctrl+G reaches the go-to box from anywhere in the window while the page is shown.
    QTest::keyClick(test::Control<QTableWidget>(w, "TableSectorFields"), Qt::Key_G,
                    Qt::ControlModifier);
    QVERIFY(test::Control<QLineEdit>(w, "EditGoToSector")->hasFocus());

    // A wrong address is said beside the box; the sector shown stays.
    GoTo(QStringLiteral("131072"));
    auto* error = test::Control<QLabel>(w, "LabelSectorAddressError");
    QVERIFY(error->isVisible());
    QCOMPARE(error->text(), QStringLiteral("sector 131072 is past the end of the disk: its last "
                                           "sector is 131071"));
    QVERIFY(Heading().startsWith(QStringLiteral("Sector 2048 ")));
    GoTo(QStringLiteral("gpt"));
    QVERIFY(!error->isVisible());
    QVERIFY(Heading().endsWith(QStringLiteral(": GPT header")));
  }

  void fieldsAreColouredAndFailedOnesRed() {
    test::TempDir dir;
    const auto path = dir.path() / "disk.img";
    test::CopySparse(gpt_sample_, path);
    {
      // A byte of the primary header's disk GUID: its CRC no longer matches.
      std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(512 + 60);
      file.put('\x77');
    }
    catalogue_.emplace(DriveCatalogue::FromPaths({path.string()}));
    MainWindow& w = OpenSectorsPage();
    GoTo(QStringLiteral("1"));
    auto* table = test::Control<QTableWidget>(w, "TableSectorFields");
    const int crc = FieldRow(QStringLiteral("HeaderCRC32"));
    QVERIFY(crc >= 0);
    QVERIFY(table->item(crc, 1)->text().startsWith(QStringLiteral("FAILED: computed ")));
    QCOMPARE(table->item(crc, 0)->background().color(), QColor(255, 120, 120));
    const int signature = FieldRow(QStringLiteral("Signature"));
    QCOMPARE(table->item(signature, 1)->text(), QStringLiteral("ok: \"EFI PART\" present"));
    QVERIFY(table->item(signature, 0)->background().color() != QColor(255, 120, 120));
    // The columns shown fit the pane; the offset and raw bytes are in the row's tooltip.
    int shown_width = 0;
    for (int c = 0; c < table->columnCount(); ++c)
      shown_width += table->isColumnHidden(c) ? 0 : table->columnWidth(c);
    QVERIFY(shown_width <= table->viewport()->width());
    QVERIFY(!table->horizontalScrollBar()->isVisible());
    QVERIFY(table->item(signature, 2)->toolTip().contains(QStringLiteral("Raw: 45 46 49 20")));

    // The hex carries the same colours: the CRC's four bytes in red, in hex and characters.
    // The sample's GUIDs differ from one making to the next, so its CRC is read from it.
    QString stored_crc;
    {
      std::ifstream file(path, std::ios::binary);
      file.seekg(512 + 16);
      for (int i = 0; i < 4; ++i) {
        const int byte = file.get();
        stored_crc += QStringLiteral("%1%2")
                          .arg(i == 0 ? QString() : QStringLiteral(" "))
                          .arg(byte, 2, 16, QLatin1Char('0'))
                          .toUpper();
      }
    }
    auto* hex = test::Control<QPlainTextEdit>(w, "MemoSectorHex");
    bool red_crc = false;
    for (const QTextEdit::ExtraSelection& s : hex->extraSelections()) {
      if (s.format.background().color() == QColor(255, 120, 120) &&
          s.cursor.selectedText() == stored_crc)
        red_crc = true;
    }
    QVERIFY2(red_crc, "the stored CRC's bytes are not drawn red");

    // A field picked in the table stands out in the hex.
    table->setCurrentCell(signature, 0);
    bool picked = false;
    for (const QTextEdit::ExtraSelection& s : hex->extraSelections()) {
      if (s.format.background().color() == QColor(0, 90, 200) &&
          s.cursor.selectedText() == QStringLiteral("45 46 49 20 50 41 52 54"))
        picked = true;
    }
    QVERIFY2(picked, "the signature picked in the table is not marked in the hex");
    QVERIFY(hex->extraSelections().size() >= 2 * table->rowCount() - 2);
  }

  // On a disk without a GPT, gpt and backup-gpt still go to sector 1 and the last sector and
  // show them as the header that belongs there, its signature failed; a plain address there
  // shows what the sector holds.
  void gptPlacesAreShownWithoutAHeader() {
    catalogue_.emplace(DriveCatalogue::FromPaths({test::SampleImagePath()}));
    MainWindow& w = OpenSectorsPage();
    const DiskMap map = BuildDiskMap(*ActiveCatalogue().OpenContext(0));
    const QString last = QString::number(map.sector_count - 1);
    struct Case {
      QString address;
      QString heading_end;
      bool signature_row;
    };
    const Case cases[] = {
        {QStringLiteral("gpt"), QStringLiteral(": GPT header, no signature"), true},
        {QStringLiteral("backup-gpt"), QStringLiteral(": GPT backup header, no signature"), true},
        {QStringLiteral("1"), QStringLiteral(": no structure recognised"), false},
    };
    auto* table = test::Control<QTableWidget>(w, "TableSectorFields");
    auto* error = test::Control<QLabel>(w, "LabelSectorAddressError");
    for (const Case& c : cases) {
      GoTo(c.address);
      QVERIFY2(!error->isVisible(), qPrintable(c.address + ": " + error->text()));
      QVERIFY2(Heading().endsWith(c.heading_end), qPrintable(c.address + ": " + Heading()));
      const int signature = FieldRow(QStringLiteral("Signature"));
      QCOMPARE(signature >= 0, c.signature_row);
      if (c.signature_row) {
        QVERIFY(table->item(signature, 1)
                    ->text()
                    .startsWith(QStringLiteral("FAILED: \"EFI PART\" expected")));
      }
    }
    GoTo(QStringLiteral("backup-gpt"));
    QVERIFY2(Heading().startsWith(QStringLiteral("Sector ") + last + QStringLiteral(" ")),
             qPrintable(Heading()));
  }

  void unreadSectorShowsItsErrorAndNothingElse() {
    auto drive = std::make_shared<ScriptedDriveSource>(test::ThreePartitionDisk(), "/dev/test");
    drive->FailReadAt(uint64_t{test::kNtfsStart} * 512, EIO);
    catalogue_.emplace(test::CatalogueOf({drive}));
    MainWindow& w = OpenSectorsPage();
    GoTo(QStringLiteral("p1"));
    auto* table = test::Control<QTableWidget>(w, "TableSectorFields");
    QVERIFY(table->rowCount() > 0);
    GoTo(QStringLiteral("p2"));
    QCOMPARE(Heading(), QStringLiteral("Sector 127 of 0..255 at byte FE00h: not read"));
    const QStringList hex = test::PaneLines(w, "MemoSectorHex");
    QCOMPARE(hex.size(), 1);
    QVERIFY2(hex[0].startsWith(QStringLiteral("/dev/test: sector 127 could not be read: ")),
             qPrintable(hex[0]));
    QCOMPARE(table->rowCount(), 0);
  }

  void followsTheDriveNumber() {
    catalogue_.emplace(DriveCatalogue::FromPaths({test::SampleImagePath(), gpt_sample_}));
    MainWindow& w = OpenSectorsPage();
    QVERIFY(Heading().endsWith(QStringLiteral(": MBR")));
    test::Control<QSpinBox>(w, "SpinEdit1")->setValue(1);
    QVERIFY(Heading().endsWith(QStringLiteral(": protective MBR")));
  }
};

}  // namespace bootlens

QTEST_MAIN(bootlens::SectorsPageTest)
#include "sectors_page_test.moc"
