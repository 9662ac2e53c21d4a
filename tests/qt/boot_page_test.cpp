// SPDX-License-Identifier: Apache-2.0
// The Boot tab: the verdict on top in the health verdict's colours, the locations and their
// chains below, and a new analysis when the drive changes.
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "app/boot_screen.h"
#include "app/qt/main_window.h"
#include "app/qt/qt_colours.h"
#include "boot_tool_disks.h"
#include "diskio/drive_catalogue.h"
#include "test_support.h"
#include "window_test_support.h"

namespace bootlens {

// Drives the real main window over two disk images, one with a complete GRUB boot path and one
// whose boot code finds no active partition. It opens the Boot tab on the first and checks
// verdict, colour, chain and findings, then turns the drive spin box and expects all but the chain
// checked anew. The images are built by command-line tools, so the test is skipped where these are
// missing.
class BootPageTest : public QObject {
  Q_OBJECT

 private slots:
  void showsTheVerdictColouredAndFollowsTheDrive() {
    if (const std::string missing = test::MissingBootTools(); !missing.empty())
      QSKIP(missing.c_str());
    test::TempDir grub_dir;
    test::TempDir broken_dir;
    // Copying just 440 bytes of boot.img leaves the partition table sfdisk wrote at byte 446
    // intact, and conv=notrunc keeps the image at 16M. The core image goes to sector 1, in the gap
    // before the partition at 2048.
    const auto grub = test::BootToolImage(
        grub_dir.path(),
        "truncate -s 16M $IMG; printf 'label: dos\\n2048,,83\\n' | sfdisk -q --no-tell-kernel "
        "$IMG; dd if=$GRUB/boot.img of=$IMG bs=440 count=1 conv=notrunc status=none;"
        "dd if=$CORE of=$IMG bs=512 seek=1 conv=notrunc status=none;");
    // The same partition without an active flag, which this boot code needs to choose where to go
    // on.
    const auto broken = test::BootToolImage(
        broken_dir.path(),
        "truncate -s 16M $IMG; printf 'label: dos\\n2048,,83\\n' | sfdisk -q --no-tell-kernel "
        "$IMG; dd if=$SYSLINUX_MBR/mbr.bin of=$IMG bs=440 count=1 conv=notrunc status=none;");
    ScopedActiveCatalogue catalogue(DriveCatalogue::FromPaths({grub.string(), broken.string()}));
    test::RecordedServices recorded;
    MainWindow window(recorded.Services());
    window.show();
    test::Control<QTabWidget>(window, "PageControl1")
        ->setCurrentIndex(static_cast<int>(PageId::kBoot));

    auto* verdict = test::Control<QLabel>(window, "LabelBootVerdict");
    // The text after the first semicolon is taken from the label itself, so just the part before
    // it is really compared.
    QCOMPARE(verdict->text(),
             QStringLiteral("BOOTS - BIOS: GRUB 2 boot.img in sector 0, core image at sector 1 "
                            "present (GRUB 2 diskboot; ") +
                 verdict->text().mid(verdict->text().indexOf(QLatin1Char(';')) + 2));
    QCOMPARE(verdict->palette().color(QPalette::Window),
             ToQColor(BootVerdictColour(BootVerdictLevel::kBoots), window.palette()));
    const QStringList chain = test::PaneLines(window, "MemoBootChain");
    QVERIFY2(chain.contains(QStringLiteral("  sector 0: GRUB 2 boot.img")),
             qPrintable(chain.join(QLatin1Char('\n'))));
    // The partition was created but never formatted, so its first sector is still zero.
    QVERIFY(chain.contains(QStringLiteral("  partition 1 (sector 2048): no boot code (all zero)")));
    QCOMPARE(test::PaneLines(window, "MemoBootFindings"), QStringList{QStringLiteral("none")});
    QCOMPARE(test::Control<QLabel>(window, "LabelBootFindings")->text(), QStringLiteral("Findings"));

    // setValue emits the change signal, so the new analysis has run when the label is read.
    test::Control<QSpinBox>(window, "SpinEdit1")->setValue(1);
    QVERIFY2(verdict->text().startsWith(QStringLiteral("BROKEN - BIOS: SYSLINUX MBR (mbr)")),
             qPrintable(verdict->text()));
    QCOMPARE(verdict->palette().color(QPalette::Window),
             ToQColor(BootVerdictColour(BootVerdictLevel::kBroken), window.palette()));
    const QStringList findings = test::PaneLines(window, "MemoBootFindings");
    QCOMPARE(findings.size(), 1);
    QVERIFY(findings.first().startsWith(QStringLiteral("error   no-active-partition: ")));
  }
};

}  // namespace bootlens

QTEST_MAIN(bootlens::BootPageTest)
#include "boot_page_test.moc"
