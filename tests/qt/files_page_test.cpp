// SPDX-License-Identifier: Apache-2.0
// The Files tab on a FAT32 volume mkfs.vfat and mtools made in a partitioned image: the root and
// a folder with their names, sizes and kinds, deleted entries grey and hidden by the switch, a
// folder copied out byte for byte, a file with an unreadable sector (a ddrescue map) red and
// reported damaged, errors of opening named with drive and start, and "Show files" of a search
// find opening the tab at that start.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <fstream>

#include "app/qt/files_page.h"
#include "app/qt/main_window.h"
#include "diskio/drive_catalogue.h"
#include "test_support.h"
#include "window_test_support.h"

namespace bootlens {
namespace {

namespace fs = std::filesystem;

// Builds one FAT32 disk image with command line tools and drives the real window against it,
// reading the results from the widgets as a user would see them. initTestCase makes the image and
// the later tests share it without writing to it; each test sets up its own active catalogue and
// window. Opening, changing folder and copying do not finish within the call that starts them, so
// the helpers call WaitUntilIdle before a table, label or summary is read. Expected bytes come
// from the source folder the image was filled from, expected sectors from a search of the finished
// image.
constexpr uint64_t kVolumeStart = 2048;
const char* const kUnicodeName = "Grüße über alles.txt";
const char* const kLongName = "a long file name that spans several directory entries.bin";
// Text that occurs once on the image, inside bad.bin, so that its place there tells which disk
// sector holds that part of the file.
const char* const kBadMark = "BOOTLENS-UNREADABLE-SECTOR-MARK";

// The stream closes as it leaves scope, so the bytes are in the file before the shell command or
// the next reader opens it.
void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Bytes that differ from sector to sector, so that a sector copied from the wrong place shows.
std::string Pattern(size_t size, int seed) {
  // 512 * 131 is a multiple of 256, so i * 131 alone would repeat in each sector; i / 512 shifts
  // every sector by one. With seed 1 the first sector starts with byte 7 and the second with 8.
  // The pattern comes round again after 256 sectors, far more than the 40 that the largest file
  // here takes.
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 131 + static_cast<size_t>(seed) * 7 + i / 512) & 0xFF);
  return bytes;
}

// What the tests need to know about the image. When `error` is not empty the other fields may be
// unset or half made, so it must be looked at first.
struct FatDisk {
  fs::path image;
  fs::path source;          // the files as they went in
  uint64_t bad_sector = 0;  // a sector of /bad.bin
  std::string error;        // why it could not be made
};

// Fills a source folder, lets the tools build the image from it, then finds the marked sector.
// Each failure returns early with `error` set; nothing throws for a missing tool or a failed
// command.
FatDisk MakeFatDisk(const fs::path& dir) {
  FatDisk disk;
  for (const char* tool : {"sfdisk", "mkfs.vfat", "mcopy", "mdel"}) {
    if (!test::HaveTool(tool)) {
      disk.error = std::string(tool) + " is not installed";
      return disk;
    }
  }
  disk.source = dir / "src";
  fs::create_directories(disk.source / "docs" / "sub");
  WriteFile(disk.source / "readme.txt", "hello\n");
  WriteFile(disk.source / "empty.txt", "");
  WriteFile(disk.source / "gone.txt", "deleted before the test\n");
  // 8192 bytes are 16 sectors. The mark starts at byte 4096, the first byte of the file's sector
  // 8, so it lies whole in that one sector. The damage test relies on this offset.
  std::string bad = Pattern(8192, 1);
  bad.replace(4096, std::string(kBadMark).size(), kBadMark);
  WriteFile(disk.source / "bad.bin", bad);
  WriteFile(disk.source / "docs" / kUnicodeName, "Unicode und lange Namen\n");
  WriteFile(disk.source / "docs" / kLongName, Pattern(20000, 2));
  WriteFile(disk.source / "docs" / "sub" / "nested.txt", Pattern(1500, 3));
  std::string output;
  // The volume is made in part.img and then written into the image at sector 2048, where the
  // table's partition starts; 40960 blocks of 1 KiB are its 81920 sectors. One sector per cluster
  // gives enough clusters for a true FAT32. gone.txt is deleted after the last copy, so no new
  // file can take over its directory entry. conv=notrunc keeps the table before the volume and the
  // image's length behind it; `set -e` makes any failing step fail the whole command.
  const int status = test::RunCommand(
      "set -e; cd '" + dir.string() +
          "'; export MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8; truncate -s 48M disk.img;"
          "printf 'label: dos\\nstart=2048, size=81920, type=c\\n' | sfdisk -q --no-tell-kernel "
          "disk.img; mkfs.vfat -F 32 -s 1 -n FILESTEST -C part.img 40960 >/dev/null;"
          "mcopy -i part.img src/readme.txt src/empty.txt src/gone.txt src/bad.bin ::/;"
          "mcopy -s -i part.img src/docs ::/; mdel -i part.img ::/gone.txt;"
          "dd if=part.img of=disk.img bs=512 seek=2048 conv=notrunc status=none; rm part.img",
      &output);
  if (status != 0) {
    disk.error = "the FAT image could not be made: " + output;
    return disk;
  }
  disk.image = dir / "disk.img";
  const std::vector<uint8_t> bytes = test::ReadFileBytes(disk.image);
  const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const size_t at = all.find(kBadMark);
  if (at == std::string_view::npos) {
    disk.error = "bad.bin's mark is not on the image";
    return disk;
  }
  // Counted from the start of the disk, not of the volume, since the search ran over the whole
  // image. The rescue map and the page's messages use the same count.
  disk.bad_sector = at / 512;
  return disk;
}

// A GNU ddrescue map of the image: everything rescued but `bad`.
void WriteMapfile(const fs::path& map, uint64_t image_size, uint64_t bad) {
  // The three areas must follow each other without gap or overlap and end at the image's size. For
  // `bad` = 5000 and the 48 MiB image they are 0 to 2560000 read, 512 bytes at 2560000 unread, and
  // 47771136 bytes from 2560512 read.
  std::ofstream out(map);
  out << "# Mapfile. Created by GNU ddrescue version 1.27\n0x0 + 1\n"
      << "0x0 " << bad * 512 << " +\n"
      << bad * 512 << " 512 -\n"
      << (bad + 1) * 512 << " " << image_size - (bad + 1) * 512 << " +\n";
}

// Asks the view's model rather than the painted cells, so the result depends neither on scrolling
// nor on a column's width, and colours and tooltips are read the same way as text.
QVariant Cell(const QTableView* table, int row, int column, int role = Qt::DisplayRole) {
  return table->model()->index(row, column).data(role);
}

QString Text(const QTableView* table, int row, int column) {
  return Cell(table, row, column).toString();
}

// A row for which the model gives no colour yields a default QBrush, whose style is Qt::NoBrush;
// that is how a test tells a plain row from a coloured one.
QBrush Foreground(const QTableView* table, int row) {
  return Cell(table, row, 0, Qt::ForegroundRole).value<QBrush>();
}

int Rows(const QTableView* table) {
  return table->model()->rowCount();
}

// The row of `table` whose name cell is `name`, or -1.
int RowNamed(const QTableView* table, const QString& name) {
  // Compares the whole name, case included, and takes the first match.
  for (int row = 0; row < Rows(table); ++row) {
    if (Text(table, row, 0) == name)
      return row;
  }
  return -1;
}

QStringList Names(const QTableView* table) {
  QStringList names;
  for (int row = 0; row < Rows(table); ++row)
    names << Text(table, row, 0);
  return names;
}

// Cells as the table shows them: the size is plain digits in bytes, and empty for a folder.
struct ExpectedRow {
  const char* name;
  const char* size;
  const char* kind;
};

}  // namespace

// The members outlive every window made in a test. dir_ has to last as long as the whole run,
// because the image, its sources and the files some tests add all lie in it.
class FilesPageTest : public QObject {
  Q_OBJECT

 private:
  test::TempDir dir_;
  FatDisk disk_;
  test::RecordedServices recorded_;

  // Shows the window and goes to the Files tab, which starts reading the first volume. Callers
  // declare their ScopedActiveCatalogue before the window, so the window is destroyed first and
  // never outlives the drives it reads.
  void OpenWindow(std::unique_ptr<MainWindow>& window) {
    window = std::make_unique<MainWindow>(recorded_.Services());
    window->show();
    test::Control<QTabWidget>(*window, "PageControl1")
        ->setCurrentIndex(static_cast<int>(PageId::kFiles));
    window->Files()->WaitUntilIdle();
  }

  // The tree is searched at every depth, and a folder is matched by the full path kept in its user
  // data, not by its label, since two folders in different places may share a name.
  void SelectDirectory(MainWindow& window, const QString& path) {
    auto* tree = test::Control<QTreeWidget>(window, "TreeFiles");
    const QList<QTreeWidgetItem*> items =
        tree->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive);
    for (QTreeWidgetItem* item : items) {
      if (item->data(0, Qt::UserRole).toString() == path) {
        tree->setCurrentItem(item);
        window.Files()->WaitUntilIdle();
        return;
      }
    }
    QFAIL(qPrintable(QStringLiteral("no folder %1 in the tree").arg(path)));
  }

  // Copies the rows named into a fresh directory and returns the summary.
  QString CopyRows(MainWindow& window, const QStringList& names, const fs::path& to) {
    auto* table = test::Control<QTableView>(window, "TableFiles");
    // Without this, rows left selected by an earlier copy would be copied too, as Select below
    // adds to the selection.
    table->clearSelection();
    for (const QString& name : names) {
      const int row = RowNamed(table, name);
      // The message takes the place of the summary, so the caller's check of its first words fails
      // and prints which name was missing.
      if (row < 0)
        return QStringLiteral("no row ") + name;
      table->selectionModel()->select(table->model()->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Stands in for the folder dialog, which would wait for a user. The path is captured by value,
    // so the function stays valid after this call returns. It must be set before the click that
    // asks for it.
    window.Files()->SetDirectoryChooser(
        [to](QWidget*) { return QString::fromStdString(to.string()); });
    test::Control<QPushButton>(window, "ButtonFilesCopy")->click();
    window.Files()->WaitUntilIdle();
    return test::Control<QPlainTextEdit>(window, "MemoFilesSummary")->toPlainText();
  }

 private slots:
  void initTestCase() {
    // Any error counts here, a failed command as well as a missing tool. QSKIP in initTestCase
    // skips all the tests of the class, so none of them has to check disk_.error again.
    disk_ = MakeFatDisk(dir_.path());
    if (!disk_.error.empty())
      QSKIP(disk_.error.c_str());
  }

  void listsTheRootAndAFolder() {
    ScopedActiveCatalogue catalogue(DriveCatalogue::FromPaths({disk_.image.string()}));
    std::unique_ptr<MainWindow> window;
    OpenWindow(window);
    const MainWindow& w = *window;
    auto* chooser = test::Control<QComboBox>(w, "ComboFilesVolume");
    QCOMPARE(chooser->count(), 1);
    QVERIFY2(chooser->itemText(0).startsWith(QStringLiteral("p1: sector 2048, vfat")),
             qPrintable(chooser->itemText(0)));
    auto* table = test::Control<QTableView>(w, "TableFiles");
    const std::vector<ExpectedRow> root = {{"docs", "", "dir"},
                                           {"bad.bin", "8192", "file"},
                                           {"empty.txt", "0", "file"},
                                           {"readme.txt", "6", "file"}};
    // The number of rows is not checked for the root, because the deleted gone.txt is listed there
    // as well; /docs below has no deleted entry and must hold exactly three rows.
    for (const ExpectedRow& expected : root) {
      const int row = RowNamed(table, QString::fromUtf8(expected.name));
      QVERIFY2(row >= 0, qPrintable(Names(table).join(QLatin1Char(','))));
      QCOMPARE(Text(table, row, 1), QString::fromUtf8(expected.size));
      QCOMPARE(Text(table, row, 3), QString::fromUtf8(expected.kind));
      QVERIFY(Text(table, row, 4).isEmpty());
    }
    // Folders first.
    QCOMPARE(Text(table, 0, 0), QStringLiteral("docs"));
    const QString status = test::Control<QLabel>(w, "LabelFilesStatus")->text();
    QVERIFY2(status.contains(QStringLiteral("FAT32")) && status.contains(QStringLiteral("2048")),
             qPrintable(status));

    // The same table is refilled for the new folder, so `table` stays usable, but row numbers
    // found before this call do not.
    SelectDirectory(*window, QStringLiteral("/docs"));
    const std::vector<ExpectedRow> docs = {
        {"sub", "", "dir"}, {kLongName, "20000", "file"}, {kUnicodeName, "24", "file"}};
    QCOMPARE(Rows(table), static_cast<int>(docs.size()));
    for (const ExpectedRow& expected : docs) {
      const int row = RowNamed(table, QString::fromUtf8(expected.name));
      QVERIFY2(row >= 0, qPrintable(Names(table).join(QLatin1Char(','))));
      QCOMPARE(Text(table, row, 1), QString::fromUtf8(expected.size));
      QCOMPARE(Text(table, row, 3), QString::fromUtf8(expected.kind));
      QVERIFY(!Text(table, row, 2).isEmpty());
    }
    // The columns fit the pane: a long name ends in "..." with the whole path in its tooltip.
    QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
    const int long_row = RowNamed(table, QString::fromUtf8(kLongName));
    QCOMPARE(Cell(table, long_row, 0, Qt::ToolTipRole).toString(),
             QStringLiteral("/docs/") + kLongName);
  }

  void deletedEntriesAreGreyAndCanBeHidden() {
    ScopedActiveCatalogue catalogue(DriveCatalogue::FromPaths({disk_.image.string()}));
    std::unique_ptr<MainWindow> window;
    OpenWindow(window);
    auto* table = test::Control<QTableView>(*window, "TableFiles");
    int deleted = -1;
    for (int row = 0; row < Rows(table); ++row) {
      if (Text(table, row, 4).contains(QStringLiteral("deleted")))
        deleted = row;
    }
    // Deleting on FAT overwrites the first byte of the short name, so the "g" of gone.txt is lost.
    // The test therefore looks for the remaining "ONE.TXT", in either case, and leaves open what
    // stands in front.
    QVERIFY2(deleted >= 0, qPrintable(Names(table).join(QLatin1Char(','))));
    QVERIFY2(Text(table, deleted, 0).contains(QStringLiteral("ONE.TXT"), Qt::CaseInsensitive),
             qPrintable(Text(table, deleted, 0)));
    QCOMPARE(Foreground(table, deleted).color(), QColor(128, 128, 128));
    const int live = RowNamed(table, QStringLiteral("readme.txt"));
    QVERIFY(Foreground(table, live).style() == Qt::NoBrush);
    const int rows = Rows(table);

    // The rows are counted right after the switch, without waiting, so it must act at once on the
    // entries already read. One row less means gone.txt alone went away.
    test::Control<QCheckBox>(*window, "CheckFilesShowDeleted")->setChecked(false);
    QCOMPARE(Rows(table), rows - 1);
    for (int row = 0; row < Rows(table); ++row)
      QVERIFY(!Text(table, row, 4).contains(QStringLiteral("deleted")));
    test::Control<QCheckBox>(*window, "CheckFilesShowDeleted")->setChecked(true);
    QCOMPARE(Rows(table), rows);
  }

  void copiesAFolderByteForByte() {
    ScopedActiveCatalogue catalogue(DriveCatalogue::FromPaths({disk_.image.string()}));
    std::unique_ptr<MainWindow> window;
    OpenWindow(window);
    test::TempDir to;
    const QString summary = CopyRows(*window, {QStringLiteral("docs")}, to.path());
    QVERIFY2(summary.startsWith(QStringLiteral("Copied 3 files")), qPrintable(summary));
    QVERIFY2(summary.contains(QStringLiteral("0 damaged, 0 errors")), qPrintable(summary));
    // None of the three sizes is a multiple of 512: the long-named file has 20000 bytes, 39 full
    // sectors and 32 bytes more. A copy that wrote whole clusters would be too long and fail the
    // comparison.
    for (const fs::path& relative : {fs::path("docs") / kUnicodeName, fs::path("docs") / kLongName,
                                     fs::path("docs") / "sub" / "nested.txt"}) {
      QVERIFY2(fs::exists(to.path() / relative), qPrintable(QString::fromStdString(relative)));
      QVERIFY2(test::SameFileBytes(disk_.source / relative, to.path() / relative),
               qPrintable(QString::fromStdString(relative)));
    }
    const QString bar = test::Control<QProgressBar>(*window, "ProgressFiles")->text();
    QVERIFY2(bar.startsWith(QStringLiteral("100% - 3 of 3 files")) && bar.endsWith("done"),
             qPrintable(bar));
  }

  void aFileWithAnUnreadableSectorIsRedAndReportedDamaged() {
    // The image itself still holds the sector, and the map alone declares it unread. Zeros in the
    // copy thus prove that the map was followed, as the mark would appear there otherwise.
    const fs::path map = dir_.path() / "disk.map";
    WriteMapfile(map, fs::file_size(disk_.image), disk_.bad_sector);
    DriveCatalogue drives = DriveCatalogue::FromPaths({disk_.image.string()});
    // UseRescueMap returns an error text, empty when the map was taken. It has to run before the
    // catalogue is moved into the active one on the next line; 0 is the index of the single drive.
    QCOMPARE(QString::fromStdString(drives.UseRescueMap(0, map.string())), QString());
    ScopedActiveCatalogue catalogue(std::move(drives));
    std::unique_ptr<MainWindow> window;
    OpenWindow(window);
    auto* table = test::Control<QTableView>(*window, "TableFiles");
    const int bad = RowNamed(table, QStringLiteral("bad.bin"));
    QVERIFY(bad >= 0);
    QCOMPARE(Foreground(table, bad).color(), QColor(200, 0, 0));
    QCOMPARE(Text(table, bad, 4), QStringLiteral("damaged"));
    const QString sector = QString::number(disk_.bad_sector);
    QVERIFY2(Cell(table, bad, 0, Qt::ToolTipRole)
                 .toString()
                 .contains(QStringLiteral("1 unreadable sector: sector ") + sector),
             qPrintable(Cell(table, bad, 0, Qt::ToolTipRole).toString()));
    QCOMPARE(Text(table, RowNamed(table, QStringLiteral("readme.txt")), 4), QString());

    test::TempDir to;
    const QString summary =
        CopyRows(*window, {QStringLiteral("bad.bin"), QStringLiteral("readme.txt")}, to.path());
    QVERIFY2(summary.startsWith(QStringLiteral("Copied 2 files")), qPrintable(summary));
    QVERIFY2(summary.contains(QStringLiteral("1 damaged")), qPrintable(summary));
    QVERIFY2(summary.contains(QStringLiteral("Damaged: /bad.bin: 1 unreadable sector: sector ") +
                              sector),
             qPrintable(summary));
    // The unread sector is zeros in the copy, the rest as on the disk.
    const std::vector<uint8_t> copied = test::ReadFileBytes(to.path() / "bad.bin");
    const std::vector<uint8_t> original = test::ReadFileBytes(disk_.source / "bad.bin");
    // Equal sizes are checked first, because the ranges below reach to byte 4608 and pair both
    // files byte by byte. Bytes 4096 to 4607 are the file's sector 8, where MakeFatDisk put the
    // mark.
    QCOMPARE(copied.size(), original.size());
    QVERIFY(std::all_of(copied.begin() + 4096, copied.begin() + 4608,
                        [](uint8_t b) { return b == 0; }));
    QVERIFY(std::equal(copied.begin(), copied.begin() + 4096, original.begin()));
    QVERIFY(std::equal(copied.begin() + 4608, copied.end(), original.begin() + 4608));
  }

  void namesTheDriveStartAndReasonWhenNothingOpens() {
    ScopedActiveCatalogue catalogue(DriveCatalogue::FromPaths({disk_.image.string()}));
    std::unique_ptr<MainWindow> window;
    OpenWindow(window);
    FilesPage* files = window->Files();
    // Two kinds of failure: "p9" names no partition and is refused at once by the returned text.
    // Sector 100 is a valid start, so the call returns empty, and that no file system lies there
    // shows up later in the status label.
    QCOMPARE(QString::fromStdString(files->OpenStartText("p9")).isEmpty(), false);
    QVERIFY(files->OpenStartText("100").empty());
    files->WaitUntilIdle();
    const QString status = test::Control<QLabel>(*window, "LabelFilesStatus")->text();
    QVERIFY2(status.contains(QString::fromStdString(disk_.image.string())) &&
                 status.contains(QStringLiteral("100")),
             qPrintable(status));
    QCOMPARE(Rows(test::Control<QTableView>(*window, "TableFiles")), 0);
    QVERIFY(!test::Control<QPushButton>(*window, "ButtonFilesCopy")->isEnabled());
  }

  void showFilesOfASearchFindOpensTheTabAtItsStart() {
    // Without its table the volume is only a find of the search.
    const fs::path image = dir_.path() / "no-table.img";
    test::CopySparse(disk_.image, image);
    {
      // Opening for reading and writing keeps the rest of the file, where a plain output stream
      // would cut it to nothing. The 512 zeros wipe the partition table in sector 0, and the block
      // closes the file before the catalogue opens it.
      std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
      const std::string zeros(512, '\0');
      file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    }
    ScopedActiveCatalogue catalogue(DriveCatalogue::FromPaths({image.string()}));
    MainWindow window(recorded_.Services());
    window.show();
    auto* pages = test::Control<QTabWidget>(window, "PageControl1");
    pages->setCurrentIndex(static_cast<int>(PageId::kSearch));
    auto* start = test::Control<QPushButton>(window, "ButtonSearch");
    start->click();
    // The search button being enabled again is the sign that the search has ended. The macro keeps
    // the event loop running while it waits, up to 60 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 60000);
    auto* found = test::Control<QTableWidget>(window, "TableSearch");
    int row = -1;
    for (int r = 0; r < found->rowCount(); ++r) {
      if (found->item(r, 2)->text() == QString::number(kVolumeStart))
        row = r;
    }
    QVERIFY(row >= 0);
    auto* show_files = test::Control<QPushButton>(window, "ButtonSearchShowFiles");
    found->setCurrentCell(row, 0);
    QVERIFY(show_files->isEnabled());
    show_files->click();
    QCOMPARE(pages->currentIndex(), static_cast<int>(PageId::kFiles));
    window.Files()->WaitUntilIdle();
    QCOMPARE(test::Control<QLineEdit>(window, "EditFilesStart")->text(),
             QString::number(kVolumeStart));
    auto* chooser = test::Control<QComboBox>(window, "ComboFilesVolume");
    // Finds are numbered from 1 in the order of the search table, so row 0 is "find 1".
    QVERIFY2(chooser->currentText().startsWith(QStringLiteral("find %1: sector 2048").arg(row + 1)),
             qPrintable(chooser->currentText()));
    QVERIFY2(RowNamed(test::Control<QTableView>(window, "TableFiles"),
                      QStringLiteral("readme.txt")) >= 0,
             qPrintable(test::Control<QLabel>(window, "LabelFilesStatus")->text()));
  }
};

}  // namespace bootlens

// The tests show widgets, so they need the main function that creates an application object. The
// .moc include below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(bootlens::FilesPageTest)
#include "files_page_test.moc"
