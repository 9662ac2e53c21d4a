// SPDX-License-Identifier: Apache-2.0
#include "app/qt/window_options.h"

#include <QTest>

namespace bootlens {

using Args = std::vector<std::string>;

// Feeds argument lists to ParseWindowOptions and checks either the options it returns or the exact
// error text. The accepting tests make sure that options holds a value before they read through
// it. The refused command lines are a table: rejectedArguments_data fills one row per case, and Qt
// Test runs rejectedArguments once for each row. Because the class has Q_OBJECT and is defined in
// a .cpp file, the .moc include at the end has to stay.
class WindowOptionsTest : public QObject {
  Q_OBJECT

 private slots:
  void screenshotWithPageAndPartition() {
    const auto parsed = ParseWindowOptions(
        Args{"--screenshot", "out.png", "--page", "pbr", "--partition", "3", "a.img", "b.img"});
    // QVERIFY returns from the slot when it fails, so the lines below never dereference an empty
    // optional.
    QVERIFY(parsed.options.has_value());
    QCOMPARE(parsed.options->screenshot, std::string("out.png"));
    QVERIFY(parsed.options->page == ScreenshotPage::kPartitionBootRecord);
    // A missing partition turns into 0, which is outside the accepted range of 1 to 4, so it fails
    // the comparison.
    QCOMPARE(parsed.options->partition.value_or(0), 3);
    // The extra parentheses keep the comma inside the braces from splitting the macro's argument
    // in two.
    QVERIFY((parsed.options->paths == Args{"a.img", "b.img"}));
  }

  void pathsOnlyOpenTheWindow() {
    // The "--" ends the options and is dropped itself, so a name that begins with dashes can still
    // be given as a path.
    const auto parsed = ParseWindowOptions(Args{"disk.img", "--", "--odd-name.img"});
    QVERIFY(parsed.options.has_value());
    QVERIFY(parsed.options->screenshot.empty());
    QVERIFY((parsed.options->paths == Args{"disk.img", "--odd-name.img"}));
  }

  void everyPageName() {
    const std::pair<const char*, ScreenshotPage> names[] = {
        {"main", ScreenshotPage::kMain},
        {"mbr", ScreenshotPage::kMbr},
        {"partition-table", ScreenshotPage::kPartitionTable},
        {"pbr", ScreenshotPage::kPartitionBootRecord},
        {"smart", ScreenshotPage::kSmart},
        {"disk-map", ScreenshotPage::kDiskMap},
        {"sectors", ScreenshotPage::kSectors},
        {"files", ScreenshotPage::kFiles},
        {"boot", ScreenshotPage::kBoot},
        {"health", ScreenshotPage::kHealth},
        {"about", ScreenshotPage::kAbout}};
    for (const auto& [name, page] : names) {
      const auto parsed = ParseWindowOptions(Args{"--screenshot", "x.png", "--page", name});
      // The optional is tested before it is read, and the page name is the failure message, since
      // the loop has no data rows to name the case.
      QVERIFY2(parsed.options && parsed.options->page == page, name);
    }
  }

  void rejectedArguments_data() {
    // The column names and types must match the QFETCH lines in rejectedArguments, which look the
    // values up by them.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    QTest::newRow("no file") << QStringList{"--screenshot"} << "--screenshot needs a file name";
    // Page names are case-sensitive: "main" is accepted in everyPageName, "Main" is not.
    QTest::newRow("bad page")
        << QStringList{"--screenshot", "x.png", "--page", "Main"}
        << "--page takes main, mbr, partition-table, pbr, smart, health, disk-map, sectors, "
           "search, files, boot or about, not 'Main'";
    QTest::newRow("partition 0") << QStringList{"--screenshot", "x.png", "--partition", "0"}
                                 << "--partition takes a number from 1 to 4, not '0'";
    // 12 begins with a valid digit, so this row fails if only the first character is looked at.
    QTest::newRow("partition 12") << QStringList{"--screenshot", "x.png", "--partition", "12"}
                                  << "--partition takes a number from 1 to 4, not '12'";
    QTest::newRow("page alone")
        << QStringList{"--page", "mbr"}
        << "--page, --partition, --sector and --files-volume go with --screenshot";
    QTest::newRow("sector alone")
        << QStringList{"--sector", "gpt"}
        << "--page, --partition, --sector and --files-volume go with --screenshot";
    QTest::newRow("volume alone")
        << QStringList{"--files-volume", "p1"}
        << "--page, --partition, --sector and --files-volume go with --screenshot";
    QTest::newRow("volume empty") << QStringList{"--screenshot", "x.png", "--files-volume", ""}
                                  << "--files-volume needs the start sector of a file system";
    QTest::newRow("unknown") << QStringList{"--drive", "1"} << "unknown option '--drive'";
  }

  void rejectedArguments() {
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    Args list;
    for (const QString& arg : args)
      list.push_back(arg.toStdString());
    const auto parsed = ParseWindowOptions(list);
    QVERIFY(!parsed.options.has_value());
    // The whole message is compared, so a change of wording in the parser needs the same change in
    // the table.
    QCOMPARE(QString::fromStdString(parsed.error), error);
  }
};

}  // namespace bootlens

QTEST_APPLESS_MAIN(bootlens::WindowOptionsTest)
#include "window_options_test.moc"
