// SPDX-License-Identifier: Apache-2.0
// The drawn disk on the Disk Map page: each box painted in its colour, faults hatched red,
// a click or a key picking the partition's row in the table, hover naming the partition.
#include <QApplication>
#include <QHelpEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>

#include "app/qt/disk_bar_widget.h"
#include "app/qt/main_window.h"
#include "app/qt/qt_colours.h"
#include "diskio/drive_catalogue.h"
#include "test_disk_image.h"
#include "test_support.h"
#include "window_test_support.h"

namespace bootlens {

class DiskBarTest : public QObject {
  Q_OBJECT

 private:
  DiskBarWidget& OpenDiskMap(const std::string& path) {
    catalogue_.emplace(DriveCatalogue::FromPaths({path}));
    window_ = std::make_unique<MainWindow>(recorded_.Services());
    window_->show();
    test::Control<QTabWidget>(*window_, "PageControl1")
        ->setCurrentIndex(static_cast<int>(PageId::kDiskMap));
    QApplication::processEvents();
    return *test::Control<DiskBarWidget>(*window_, "DiskBar");
  }

  // A point of the box below its text and inside the selection frame.
  static QPoint Inside(const QRect& r) { return {r.center().x(), r.bottom() - 6}; }

  std::optional<ScopedActiveCatalogue> catalogue_;
  test::RecordedServices recorded_;
  std::unique_ptr<MainWindow> window_;
  test::TempDir dir_;

 private slots:
  void cleanup() {
    window_.reset();
    catalogue_.reset();
  }

  void boxesArePaintedInTheirColours() {
    DiskBarWidget& bar = OpenDiskMap(BOOTLENS_GPT_SAMPLE_IMAGE);
    const QImage picture = bar.grab().toImage();
    const DiskBar& layout = bar.Bar();
    QCOMPARE(layout.boxes.size(), size_t{12});
    for (size_t i = 0; i < layout.boxes.size(); ++i) {
      const BarBox& box = layout.boxes[i];
      if (box.kind == BarBoxKind::kFree)
        continue;  // white with a dotted frame
      const QColor want = ToQColor(box.colour, bar.palette());
      QCOMPARE(picture.pixelColor(Inside(bar.BoxRect(i))), want);
    }
    QVERIFY(!bar.accessibleName().isEmpty());
  }

  void clickAndKeysPickTheTableRow() {
    DiskBarWidget& bar = OpenDiskMap(BOOTLENS_GPT_SAMPLE_IMAGE);
    const DiskBar& layout = bar.Bar();
    auto* table = test::Control<QTableWidget>(*window_, "TableDiskMap");
    const size_t third = 4;  // MBR, GPT, partitions 1 and 2 before it
    QCOMPARE(layout.boxes[third].partition, 2);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, Inside(bar.BoxRect(third)));
    QCOMPARE(table->currentRow(), 2);
    QCOMPARE(bar.SelectedPartition(), 2);
    QVERIFY(test::PaneLines(*window_, "MemoDiskMapFields").value(0).startsWith("Partition 3, gpt"));

    bar.setFocus();
    QTest::keyClick(&bar, Qt::Key_Right);
    QCOMPARE(table->currentRow(), 3);
    QTest::keyClick(&bar, Qt::Key_End);
    QCOMPARE(table->currentRow(), 7);
    // A row picked in the table is marked on the bar.
    table->setCurrentCell(1, 0);
    QCOMPARE(bar.SelectedPartition(), 1);

    const QRect bios = bar.BoxRect(9);
    QHelpEvent hover(QEvent::ToolTip, Inside(bios), bar.mapToGlobal(Inside(bios)));
    QApplication::sendEvent(&bar, &hover);
    QVERIFY2(QToolTip::text().contains("Partition 8 (gpt)\nSectors 120832 to 122879"),
             qPrintable(QToolTip::text()));
  }

  void faultsAreHatchedRed() {
    using test::EntrySpec;
    const auto path = dir_.path() / "overlap.img";
    test::WriteImage(path, test::MbrDisk({{.type = 0x83, .start = 2048, .size = 4096},
                                          {.type = 0x83, .start = 4096, .size = 2048},
                                          {.type = 0x83, .start = 8192, .size = 2048}},
                                         16384)
                               .bytes());
    DiskBarWidget& bar = OpenDiskMap(path.string());
    const QImage picture = bar.grab().toImage();
    const DiskBar& layout = bar.Bar();
    auto red_pixels = [&](size_t index) {
      const QRect r = bar.BoxRect(index).adjusted(3, 3, -3, -3);
      int count = 0;
      for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
          count += picture.pixelColor(x, y) == QColor(200, 0, 0) ? 1 : 0;
      }
      return count;
    };
    int faults = 0;
    for (size_t i = 0; i < layout.boxes.size(); ++i) {
      if (layout.boxes[i].kind != BarBoxKind::kPartition)
        continue;
      const bool fault = !layout.boxes[i].fault.empty();
      faults += fault ? 1 : 0;
      QVERIFY2((red_pixels(i) > 10) == fault, layout.boxes[i].label.c_str());
    }
    QCOMPARE(faults, 2);
  }

  // Space behind a cut chain is hatched grey, a file system no partition lists dotted in its
  // own colour: neither is drawn as free.
  void unexaminedSpaceIsHatchedAndLostVolumesDotted() {
    if (!test::HaveTool("mkfs.vfat"))
      QSKIP("mkfs.vfat is not installed");
    const auto path = dir_.path() / "cut.img";
    // The extended partition's first record is all zero: its chain is cut at once. The gap
    // after it holds a FAT file system at its first sector.
    test::WriteImage(path,
                     test::MbrDisk({{.type = 0x05, .start = 2048, .size = 4096}}, 16384).bytes());
    const auto volume = dir_.path() / "volume.img";
    QCOMPARE(test::RunCommand("mkfs.vfat -C '" + volume.string() + "' 2048 >/dev/null && dd if='" +
                              volume.string() + "' of='" + path.string() +
                              "' bs=512 seek=6144 conv=notrunc status=none"),
             0);
    DiskBarWidget& bar = OpenDiskMap(path.string());
    const QImage picture = bar.grab().toImage();
    const DiskBar& layout = bar.Bar();
    auto pixels_of = [&](size_t index, const QColor& colour) {
      const QRect r = bar.BoxRect(index).adjusted(2, 2, -2, -2);
      int count = 0;
      for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
          count += picture.pixelColor(x, y) == colour ? 1 : 0;
      }
      return count;
    };
    int unexamined = 0;
    int lost = 0;
    for (size_t i = 0; i < layout.boxes.size(); ++i) {
      const BarBox& box = layout.boxes[i];
      if (box.kind == BarBoxKind::kUnexamined) {
        ++unexamined;
        QVERIFY2(pixels_of(i, QColor(110, 110, 110)) > 10, box.tooltip.c_str());
      }
      if (box.kind == BarBoxKind::kLost) {
        ++lost;
        QCOMPARE(box.start, uint64_t{6144});
        QVERIFY2(pixels_of(i, QColor(170, 90, 0)) > 10, box.tooltip.c_str());
      }
      QVERIFY2(box.kind != BarBoxKind::kFree || box.start > 6144 + 2047 || box.end < 6144,
               box.tooltip.c_str());
    }
    QCOMPARE(unexamined, 1);
    QCOMPARE(lost, 1);
  }
};

}  // namespace bootlens

QTEST_MAIN(bootlens::DiskBarTest)
#include "disk_bar_test.moc"
