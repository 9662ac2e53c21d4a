// SPDX-License-Identifier: Apache-2.0
// The Search tab on damaged sample disks: types as the proposal writes them (GPT type GUIDs and
// names on a GPT proposal, MBR codes on an MBR one) with their names, the dropped structures and
// the script in panes of their own, the progress bar's text, and every column in the window's
// width with the whole text of a cut cell in its tooltip.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <fstream>

#include "app/qt/main_window.h"
#include "diskio/drive_catalogue.h"
#include "test_support.h"
#include "window_test_support.h"

namespace bootlens {

namespace {

struct Cell {
  int row;
  int column;
  const char* text;
};

struct SearchCase {
  const char* name;
  std::string image;
  uint64_t zero_first;  // sectors zeroed on the copy searched
  uint64_t zero_count;
  int rows;
  std::vector<Cell> cells;
  const char* script_line;  // a line the proposed script holds
};

void ZeroSectors(const std::filesystem::path& image, uint64_t first, uint64_t count) {
  std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(first * 512));
  const std::vector<char> zeros(count * 512, 0);
  file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
}

}  // namespace

class SearchPageTest : public QObject {
  Q_OBJECT

 private:
  std::optional<ScopedActiveCatalogue> catalogue_;
  test::RecordedServices recorded_;
  std::unique_ptr<MainWindow> window_;
  test::TempDir dir_;

 private slots:
  void cleanup() {
    window_.reset();
    catalogue_.reset();
  }

  void showsTheProposalAsItWillBeWritten() {
    const std::vector<SearchCase> cases = {
        {"GPT sample, primary copy zeroed",
         BOOTLENS_GPT_SAMPLE_IMAGE,
         1,
         33,
         8,
         {{1, 2, "73728"},
          {1, 6, "E3C9E316-0B5C-4DB8-817D-F92DF00215AE"},
          {1, 7, "Microsoft reserved"},
          {1, 9, "Microsoft reserved"},
          {2, 8, "GUID:63"},
          {7, 7, "BIOS boot"}},
         // The sample's partition GUIDs are sgdisk's random ones: the line up to them.
         "start=120832, size=2048, type=21686148-6449-6E6F-744E-656564454649, uuid="},
        {"MBR sample, sector 0 zeroed",
         test::SampleImagePath(),
         0,
         1,
         6,
         {{0, 6, "6"},
          {2, 6, "c"},
          {3, 2, "113072"},
          {3, 6, "83"},
          {3, 7, "Linux"},
          {3, 8, "logical"},
          {5, 6, "82"}},
         "start=121392, size=4096, type=82"},
    };
    for (const SearchCase& c : cases) {
      const auto image = dir_.path() / "searched.img";
      std::filesystem::remove(image);
      test::CopySparse(c.image, image);
      ZeroSectors(image, c.zero_first, c.zero_count);
      catalogue_.emplace(DriveCatalogue::FromPaths({image.string()}));
      window_ = std::make_unique<MainWindow>(recorded_.Services());
      window_->show();
      const MainWindow& w = *window_;
      test::Control<QTabWidget>(w, "PageControl1")
          ->setCurrentIndex(static_cast<int>(PageId::kSearch));
      auto* start = test::Control<QPushButton>(w, "ButtonSearch");
      start->click();
      QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 60000);
      QApplication::processEvents();

      auto* found = test::Control<QTableWidget>(w, "TableSearch");
      QVERIFY2(found->rowCount() == c.rows, c.name);
      for (const Cell& cell : c.cells) {
        const QTableWidgetItem* item = found->item(cell.row, cell.column);
        QVERIFY2(item != nullptr, c.name);
        QVERIFY2(item->text() == QString::fromUtf8(cell.text),
                 qPrintable(QStringLiteral("%1: row %2 column %3 is %4")
                                .arg(QString::fromUtf8(c.name))
                                .arg(cell.row)
                                .arg(cell.column)
                                .arg(item->text())));
      }
      // Every column in the width, each with a header; a cut cell's tooltip holds it whole.
      QVERIFY2(found->horizontalScrollBar()->maximum() == 0, c.name);
      for (auto* table : {found, test::Control<QTableWidget>(w, "TableSearchDropped")}) {
        for (int column = 0; column < table->columnCount(); ++column)
          QVERIFY2(!table->horizontalHeaderItem(column)->text().isEmpty(), c.name);
      }
      for (int row = 0; row < found->rowCount(); ++row) {
        for (int column = 0; column < found->columnCount(); ++column)
          QCOMPARE(found->item(row, column)->toolTip(), found->item(row, column)->text());
      }
      const QString script = test::Control<QPlainTextEdit>(w, "MemoSearchProposal")->toPlainText();
      QVERIFY2(script.contains(QString::fromUtf8(c.script_line)), qPrintable(script));
      const QString bar = test::Control<QProgressBar>(w, "ProgressSearch")->text();
      QVERIFY2(bar.startsWith(QStringLiteral("100% - sector ")), qPrintable(bar));
      window_.reset();
    }
  }
};

}  // namespace bootlens

QTEST_MAIN(bootlens::SearchPageTest)
#include "search_page_test.moc"
