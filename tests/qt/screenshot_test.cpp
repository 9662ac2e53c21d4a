// SPDX-License-Identifier: Apache-2.0
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>

#include "sample_disks.h"
#include "test_disk_image.h"
#include "test_support.h"

namespace bootlens {

// Runs the window program as a user would, without a display.
class ScreenshotTest : public QObject {
  Q_OBJECT

 private:
  // What a finished run leaves behind for the checks. The -1 matches none of the exit codes
  // expected here, which are 0 for success, 1 for a failed task and 2 for wrong arguments.
  struct Run {
    int exit_code = -1;
    QString output;
    QString error_output;
  };

  // Runs the program as on a machine without a display and without a platform chosen.
  Run RunWindow(const QStringList& args) {
    QProcess process;
    // Starts from the full environment, so library paths and the like survive, and takes out only
    // the three variables that would give Qt a platform or a display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(BOOTLENS_WINDOW_BINARY), args);
    if (!process.waitForFinished(60000))
      process.kill();
    // An exit code has meaning only after a normal end, so a crash is turned into -1 and cannot
    // pass for a success.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
  }

  // Writes the disk into the shared directory and returns its path in the form the argument list
  // needs. A second call with the same name writes to the same path.
  QString Image(const std::vector<uint8_t>& disk, const char* name) {
    const auto path = dir_.path() / name;
    test::WriteImage(path, disk);
    return QString::fromStdString(path.string());
  }

  // Only builds the path and creates nothing, so it also serves for files that must not exist,
  // such as missing.img.
  QString Output(const char* name) { return QString::fromStdString((dir_.path() / name).string()); }

  // One directory for the whole test object, not one per test: names such as main.png are used by
  // several tests, each of which writes the file before reading it.
  test::TempDir dir_;

 private slots:
  void writesTheWindowAsPng() {
    const QString image = Image(test::ThreePartitionDisk(), "disk.img");
    const QString main_png = Output("main.png");
    const QString pbr_png = Output("pbr.png");
    QCOMPARE(RunWindow({"--screenshot", main_png, image}).exit_code, 0);
    QCOMPARE(
        RunWindow({"--screenshot", pbr_png, "--page", "pbr", "--partition", "3", image}).exit_code,
        0);

    const QImage main_picture(main_png);
    const QImage pbr_picture(pbr_png);
    // The same size the window test expects, so the picture covers the whole window and nothing
    // around it.
    QCOMPARE(main_picture.size(), QSize(900, 676));
    QCOMPARE(pbr_picture.size(), QSize(900, 676));
    // A drawn window, and a different page in the second picture.
    QVERIFY(main_picture.pixelColor(450, 300) != main_picture.pixelColor(2, 670) ||
            main_picture.pixelColor(100, 500) != main_picture.pixelColor(800, 40));
    QVERIFY(main_picture != pbr_picture);

    // The file's suffix chooses the format; the same picture either way.
    const QString main_bmp = Output("main.bmp");
    QCOMPARE(RunWindow({"--screenshot", main_bmp, image}).exit_code, 0);
    QFile bmp(main_bmp);
    QVERIFY(bmp.open(QIODevice::ReadOnly));
    // A BMP file begins with these two letters, which shows that the format really changed and not
    // just the name.
    QCOMPARE(bmp.read(2), QByteArray("BM"));
    // The two readers may deliver different pixel formats, and QImage compares unequal when
    // formats differ, so both are converted first.
    QCOMPARE(QImage(main_bmp).convertToFormat(QImage::Format_RGB32),
             main_picture.convertToFormat(QImage::Format_RGB32));
  }

  void failuresAreReportedWithTheirReason() {
    const QString gpt = Image(test::GptProtectiveDisk(), "gpt.img");
    // The protective table hides partitions 2 to 4 in the window, so asking for number 2 is
    // refused instead of drawing a page the user could not reach.
    const Run hidden = RunWindow({"--screenshot", Output("gpt.png"), "--partition", "2", gpt});
    QCOMPARE(hidden.exit_code, 1);
    QVERIFY2(hidden.error_output.contains(QStringLiteral("partition 2 is hidden")),
             qPrintable(hidden.error_output));

    // The directory no-such-dir is never created, so the disk can be read and only writing the
    // picture fails.
    const Run unwritable = RunWindow({"--screenshot", Output("no-such-dir/x.png"), gpt});
    QCOMPARE(unwritable.exit_code, 1);
    QVERIFY(unwritable.error_output.contains(QStringLiteral("cannot write the picture")));

    // A disk that cannot be read is no disk's picture: drawn still, but exit 1 as the report.
    const QString missing = Output("missing.img");
    const Run unread = RunWindow({"--screenshot", Output("missing.png"), missing});
    QCOMPARE(unread.exit_code, 1);
    QVERIFY(QFile::exists(Output("missing.png")));
    // The expected text stops after the colon, because the system's reason that follows varies
    // between platforms.
    QVERIFY2(unread.error_output.contains(QStringLiteral("bootlens: drive 0 (") + missing +
                                          QStringLiteral("): could not be opened: ")),
             qPrintable(unread.error_output));

    // Code 2 sets a wrong command line apart from a task that failed, which gives 1.
    const Run usage = RunWindow({"--page", "nowhere"});
    QCOMPARE(usage.exit_code, 2);
    QVERIFY(usage.error_output.contains(QStringLiteral("bootlens: ")));

    // Without a display the window itself cannot open: one line says so.
    const Run window = RunWindow({gpt});
    QCOMPARE(window.exit_code, 1);
    QVERIFY2(window.error_output.startsWith(QStringLiteral("bootlens: no display")),
             qPrintable(window.error_output));
  }

  // The two pages that draw the disk and its sectors, each different from the main page.
  void drawsTheDiskMapAndSectorsPages() {
    const QString image = Image(test::ThreePartitionDisk(), "disk.img");
    const QString main_png = Output("main.png");
    QCOMPARE(RunWindow({"--screenshot", main_png, image}).exit_code, 0);
    const QImage main_picture(main_png);
    // The last entry gives --sector with no --page, so that option alone must lead away from the
    // main page.
    for (const QStringList& args :
         {QStringList{"--page", "disk-map"}, QStringList{"--page", "sectors"},
          QStringList{"--sector", "p2"}}) {
      const QString png = Output("page.png");
      const Run run = RunWindow(QStringList{"--screenshot", png} + args + QStringList{image});
      // The options are put in front of the program's error output, as the loop would otherwise
      // not tell which of the three runs failed.
      QVERIFY2(run.exit_code == 0, qPrintable(args.join(' ') + ": " + run.error_output));
      const QImage picture(png);
      QCOMPARE(picture.size(), QSize(900, 676));
      QVERIFY2(picture != main_picture, qPrintable(args.join(' ')));
    }
    // Sectors count from 0, so a disk of 256 sectors ends at 255, and 256 is the first number to
    // be refused.
    const Run past = RunWindow({"--screenshot", Output("x.png"), "--sector", "256", image});
    QCOMPARE(past.exit_code, 1);
    QVERIFY2(past.error_output.contains(
                 QStringLiteral("--sector '256': sector 256 is past the end of the disk: its "
                                "last sector is 255")),
             qPrintable(past.error_output));
  }

  // The Files page on the sample's FAT16 partition, and a start that names no sector.
  void drawsTheFilesPage() {
    const QString image = QString::fromStdString(test::SampleImagePath());
    const QString main_png = Output("main.png");
    QCOMPARE(RunWindow({"--screenshot", main_png, image}).exit_code, 0);
    const QString png = Output("files.png");
    const Run run = RunWindow({"--screenshot", png, "--files-volume", "p1", image});
    QVERIFY2(run.exit_code == 0, qPrintable(run.error_output));
    const QImage picture(png);
    QCOMPARE(picture.size(), QSize(900, 676));
    QVERIFY(picture != QImage(main_png));
    // files.png is still there from the run before, so this case is judged by exit code and
    // message and not by the file.
    const Run missing = RunWindow({"--screenshot", png, "--files-volume", "p9", image});
    QCOMPARE(missing.exit_code, 1);
    QVERIFY2(missing.error_output.contains(QStringLiteral("--files-volume 'p9': ")),
             qPrintable(missing.error_output));
  }

  void helpNeedsNoDisplay() {
    // The help text is expected on standard output with exit code 0, unlike the errors above,
    // which go to standard error.
    const Run help = RunWindow({"--help"});
    QCOMPARE(help.exit_code, 0);
    QVERIFY(help.output.startsWith(QStringLiteral("Usage: bootlens ")));
  }
};

}  // namespace bootlens

// No window is made in this process, only in the programs it starts, and QImage works without a
// GUI application. The test itself therefore needs no display or platform plugin.
QTEST_GUILESS_MAIN(bootlens::ScreenshotTest)
#include "screenshot_test.moc"
