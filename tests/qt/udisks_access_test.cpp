// SPDX-License-Identifier: Apache-2.0
// Reading disks without root: the window asks udisks2 for a read-only descriptor of a node it
// may not open. A fake udisks2 on a private bus hands out a descriptor of the sample image.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <array>
#include <fstream>
#include <memory>

#include "app/qt/drive_access.h"
#include "app/qt/main_window.h"
#include "app/qt/udisks_descriptor_request.h"
#include "diskio/block_device_source.h"
#include "diskio/descriptor_drive_source.h"
#include "diskio/image_file_source.h"
#include "window_test_support.h"

namespace bootlens {
namespace {

// Puts a private D-Bus daemon, started once for the class, between the code under test and a
// Python service that grants or refuses descriptors, then checks the bare request, the drive
// catalogue built from it and the whole window. initTestCase sets address_, which StartFake passes
// to the service, and opens the named connection that Bus() looks up, so nothing else works before
// it. A service outlives the test that started it, so a test that depends on one, or on its
// absence, begins with StartFake or StopFake. Requests leave a trace in the log at LogPath(),
// which init deletes and cleanup reads.
const QString kPython = QStringLiteral("/usr/bin/python3");
const QString kFakeService = QStringLiteral(BOOTLENS_FAKE_UDISKS);

// A node that does not exist: its direct open fails, so the window has to ask udisks2.
const std::string kAbsentNode = "/dev/bootlens-test-absent";

// Reads the image directly, so the comparison does not go through the descriptor code being
// tested. If the image cannot be read, the array keeps its zeros.
std::array<uint8_t, 512> SampleSectorZero() {
  std::array<uint8_t, 512> sector{};
  std::ifstream(BOOTLENS_SAMPLE_IMAGE, std::ios::binary)
      .read(reinterpret_cast<char*>(sector.data()), sector.size());
  return sector;
}

// A node of this machine that exists but that an unprivileged user may not read.
QString BlockNodeRefusedToOthers() {
  // QDir::Dirs also lists "." and "..", which become directories under /dev and drop out at the
  // S_ISBLK test.
  for (const QString& name : QDir(QStringLiteral("/sys/block")).entryList(QDir::Dirs)) {
    const QString node = QStringLiteral("/dev/") + name;
    struct stat st {};
    // Mode 0660 passes, since 0660 & 0004 is 0, while 0664 does not. Group 65534 is excluded
    // because the window later runs with that group and could read the node through its group
    // bits.
    if (stat(node.toLocal8Bit().constData(), &st) == 0 && S_ISBLK(st.st_mode) &&
        (st.st_mode & S_IROTH) == 0 && st.st_gid != 65534)
      return node;
  }
  // An empty name makes the test that needs such a node skip.
  return {};
}

}  // namespace

class UdisksAccessTest : public QObject {
  Q_OBJECT

 private:
  // Holds the bus configuration and socket, the request log and the screenshot.
  QTemporaryDir dir_;
  QProcess bus_daemon_;
  QString address_;
  // Null while no service runs.
  std::unique_ptr<QProcess> fake_;

  QString LogPath() const { return dir_.filePath(QStringLiteral("requests.log")); }

  // One entry per request, an object path and the access mode, such as
  // "/org/freedesktop/UDisks2/block_devices/fake0 r". A log that cannot be opened counts as no
  // requests, which is the state init leaves behind.
  QStringList LoggedRequests() const {
    QFile log(LogPath());
    if (!log.open(QIODevice::ReadOnly))
      return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  // Starts the fake service, refusing every request when `refuse`; replaces a former one.
  bool StartFake(bool refuse) {
    // The former service has to be gone first, or a granting and a refusing one could be on the
    // bus together.
    StopFake();
    fake_ = std::make_unique<QProcess>();
    QStringList args{kFakeService, address_, QStringLiteral(BOOTLENS_SAMPLE_IMAGE), LogPath()};
    if (refuse)
      args << QStringLiteral("--refuse");
    // Only stderr is forwarded to the test's output; stdout stays readable here for the "ready"
    // line.
    fake_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fake_->start(kPython, args);
    // Waiting for "ready" keeps a test from calling a service that is not up yet. A service that
    // exits early, stays silent for 20 seconds or prints something else first gives false.
    return fake_->waitForReadyRead(20000) && fake_->readLine().trimmed() == "ready";
  }

  void StopFake() {
    if (fake_ == nullptr)
      return;
    fake_->kill();
    // The process must have ended before its QProcess is destroyed.
    fake_->waitForFinished();
    fake_.reset();
  }

  // Looks up the connection by the name initTestCase registered; it opens none itself.
  static QDBusConnection Bus() { return QDBusConnection(QStringLiteral("private")); }

  // The returned function keeps the pointer, so the counter must outlive it. It counts before
  // asking, so refused requests count too.
  ReadOnlyDescriptorRequest RequestOnPrivateBus(int* calls) {
    return [calls](const std::string& node) {
      ++*calls;
      return RequestDescriptorFromUdisks(Bus(), node);
    };
  }

 private slots:
  void initTestCase() {
    // A skip in initTestCase skips every test of the class.
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
      QSKIP("dbus-daemon is not installed (Debian package dbus-daemon)");
    // Running the imports tests the modules themselves; a missing interpreter also gives a nonzero
    // result.
    if (QProcess::execute(
            kPython, {QStringLiteral("-c"), QStringLiteral("import dbus, dbus.service, gi")}) != 0)
      QSKIP("python3-dbus or python3-gi is not installed (scripts/bootstrap installs them)");
    QVERIFY(dir_.isValid());
    // Others must reach the bus and the screenshot folder: one test runs as nobody.
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                           QFileDevice::WriteOther | QFileDevice::ExeOther);
    const QString config = dir_.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The policy lets any user connect, which the run as nobody needs, lets the service own its
    // name, and lets messages pass both ways.
    file.write(QStringLiteral(
                   "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                   "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>custom</type><listen>unix:path=%1</listen>"
                   "<auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/>"
                   "<allow own=\"*\"/><allow send_destination=\"*\"/><allow "
                   "receive_sender=\"*\"/></policy>"
                   "</busconfig>\n")
                   .arg(dir_.filePath(QStringLiteral("bus")))
                   .toUtf8());
    // Closing flushes the configuration before the daemon reads it.
    file.close();
    // With --nofork the daemon stays this QProcess's child, so cleanupTestCase can kill it. The
    // address printed on stdout is both the value for address_ and the sign that the daemon is up.
    bus_daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
    QVERIFY(bus_daemon_.waitForReadyRead(10000));
    address_ = QString::fromUtf8(bus_daemon_.readLine().trimmed());
    QVERIFY(!address_.isEmpty());
    QVERIFY(QDBusConnection::connectToBus(address_, QStringLiteral("private")).isConnected());
  }

  void cleanupTestCase() {
    // The service and the connection go before the daemon they are attached to.
    StopFake();
    QDBusConnection::disconnectFromBus(QStringLiteral("private"));
    bus_daemon_.kill();
    bus_daemon_.waitForFinished();
  }

  void init() { QFile::remove(LogPath()); }

  // Every request of every test, checked again here: reading is all that is ever asked for.
  void cleanup() {
    // A line ending in " rw" would fail here, as it does not end in " r". A test that made no
    // request passes.
    for (const QString& line : LoggedRequests())
      QVERIFY2(line.endsWith(QStringLiteral(" r")), qPrintable(line));
  }

  void handsOverAReadOnlyDescriptorOfTheNode() {
    QVERIFY(StartFake(false));
    HandedOverDescriptor handed = RequestDescriptorFromUdisks(Bus(), kAbsentNode);
    QVERIFY2(handed.fd.valid(), handed.error.c_str());
    // F_GETFL returns status flags along with the access mode, so the mode is masked out and
    // compared whole; O_RDONLY is 0 and cannot be tested as a bit.
    QCOMPARE(fcntl(handed.fd.get(), F_GETFL) & O_ACCMODE, O_RDONLY);
    QCOMPARE(LoggedRequests(), QStringList{"/org/freedesktop/UDisks2/block_devices/fake0 r"});

    // The source takes over the descriptor, so the checks on handed.fd come before this line.
    const DescriptorDriveSource drive(kAbsentNode, std::move(handed.fd));
    std::array<uint8_t, 512> sector{};
    QCOMPARE(drive.ReadAt(0, sector).error_number, 0);
    QVERIFY(sector == SampleSectorZero());
  }

  void refusalLeavesTheDriveAsItWas() {
    QVERIFY(StartFake(true));
    const HandedOverDescriptor handed = RequestDescriptorFromUdisks(Bus(), kAbsentNode);
    QVERIFY(!handed.fd.valid());
    QVERIFY2(QString::fromStdString(handed.error).contains(QStringLiteral("Not authorized")),
             handed.error.c_str());

    // This flag says the answer holds for other nodes as well, not just the one asked about.
    QVERIFY(handed.refused_for_all);

    // The user said no once: the other drives are not asked for again.
    int calls = 0;
    // Two refused nodes but one call: the first refusal ends the asking, and both entries remain
    // the block device sources they were.
    const DriveAccess access = ReachRefusedDrives(
        DriveCatalogue({std::make_shared<BlockDeviceSource>(kAbsentNode),
                        std::make_shared<BlockDeviceSource>(kAbsentNode + "-2")}),
        RequestOnPrivateBus(&calls));
    QCOMPARE(calls, 1);
    QVERIFY(dynamic_cast<const BlockDeviceSource*>(access.catalogue.Find(0).get()) != nullptr);
    QVERIFY(dynamic_cast<const BlockDeviceSource*>(access.catalogue.Find(1).get()) != nullptr);
    // One request made directly above and one through ReachRefusedDrives; refused requests are
    // logged too.
    QCOMPARE(LoggedRequests().size(), 2);
  }

  void withoutTheServiceTheRequestFailsAtOnce() {
    // A service started by an earlier test may still be running. The bus itself stays up.
    StopFake();
    QElapsedTimer timer;
    timer.start();
    const HandedOverDescriptor handed = RequestDescriptorFromUdisks(Bus(), kAbsentNode);
    QVERIFY(!handed.fd.valid());
    QVERIFY(!handed.error.empty());
    QVERIFY(handed.refused_for_all);
    // Well under D-Bus's usual 25-second reply timeout, so a request that merely waited for an
    // answer would fail here.
    QVERIFY(timer.elapsed() < 5000);
  }

  // Images and nodes this process opens itself never bring up a password dialog.
  void onlyRefusedBlockDevicesAreRequested() {
    // The service would grant a request, so zero calls can only mean that none was made. The
    // second image does not exist, which shows that failing to open is not enough to be asked for.
    QVERIFY(StartFake(false));
    int calls = 0;
    const DriveAccess access = ReachRefusedDrives(
        DriveCatalogue({std::make_shared<ImageFileSource>(BOOTLENS_SAMPLE_IMAGE),
                        std::make_shared<ImageFileSource>("/nonexistent/image.img")}),
        RequestOnPrivateBus(&calls));
    QCOMPARE(calls, 0);
    QCOMPARE(access.catalogue.Count(), 2);
    QVERIFY(access.advice.empty());
  }

  void windowShowsADriveItCouldNotOpenItself() {
    QVERIFY(StartFake(false));
    int calls = 0;
    DriveCatalogue refused({std::make_shared<BlockDeviceSource>(kAbsentNode)});
    // Set only to show that the option carries over to the catalogue ReachRefusedDrives returns;
    // it is cleared again before the window reads the image.
    refused.SetSectorSizeOption(4096);
    DriveAccess access = ReachRefusedDrives(refused, RequestOnPrivateBus(&calls));
    QCOMPARE(calls, 1);
    QCOMPARE(access.catalogue.SectorSizeOption(), std::optional<uint32_t>(4096));
    access.catalogue.SetSectorSizeOption(std::nullopt);
    // Declared before the window, so the active catalogue outlives it.
    ScopedActiveCatalogue active(std::move(access.catalogue));
    test::RecordedServices recorded;
    MainWindow w(recorded.Services());
    QVERIFY(test::PaneLines(w, "MemoPart1").contains(QStringLiteral("Partition Type  =   06h")));
    QVERIFY(test::PaneLines(w, "MemoPart4").contains(QStringLiteral("Partition Type  =   0Fh")));
    QVERIFY(recorded.messages.isEmpty());
  }

  // The whole program as a user without the right to read the node: udisks2 lets it in, and
  // without udisks2 it says what would.
  void unprivilegedWindowReadsThroughTheService() {
    const QString node = BlockNodeRefusedToOthers();
    if (geteuid() != 0 || node.isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
      QSKIP("needs root, setpriv and a block device node others may not read, to run as nobody");
    const QString picture = dir_.filePath(QStringLiteral("window.png"));
    // The caller owns the process, so its exit code and stderr can still be read afterwards.
    // DBUS_SYSTEM_BUS_ADDRESS makes the private bus the child's system bus, and --clear-groups
    // drops inherited groups that might grant access to the node.
    auto run_as_nobody = [&](QProcess& window) {
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address_);
      env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
      env.insert(QStringLiteral("HOME"), dir_.path());
      window.setProcessEnvironment(env);
      window.start(
          QStringLiteral("setpriv"),
          {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
           QStringLiteral("--clear-groups"), QStringLiteral("--"),
           QStringLiteral(BOOTLENS_WINDOW_BINARY), QStringLiteral("--screenshot"), picture, node});
      QVERIFY(window.waitForFinished(60000));
    };

    QVERIFY(StartFake(false));
    QProcess admitted;
    run_as_nobody(admitted);
    const QString admitted_errors = QString::fromUtf8(admitted.readAllStandardError());
    QVERIFY2(admitted.exitCode() == 0, qPrintable(admitted_errors));
    QVERIFY(QFile::exists(picture));
    QVERIFY2(!admitted_errors.contains(QStringLiteral("needs")), qPrintable(admitted_errors));
    // Exactly one request for the one drive, logged under the service's own object path whatever
    // node was named.
    QCOMPARE(LoggedRequests(), QStringList{"/org/freedesktop/UDisks2/block_devices/fake0 r"});

    StopFake();
    QProcess refused;
    run_as_nobody(refused);
    const QString refused_errors = QString::fromUtf8(refused.readAllStandardError());
    // The picture is still written, but the exit status says the disk was not read.
    QCOMPARE(refused.exitCode(), 1);
    QVERIFY2(refused_errors.contains(QStringLiteral("Reading ") + node + QStringLiteral(" needs ")),
             qPrintable(refused_errors));
    QVERIFY2(refused_errors.contains(QStringLiteral("bootlens: drive 0 (") + node +
                                     QStringLiteral("): could not be opened: ")),
             qPrintable(refused_errors));
    // The advice appears once, not repeated beside the drive's own error line.
    QCOMPARE(refused_errors.count(QStringLiteral(" needs ")), 1);
  }
};

}  // namespace bootlens

QTEST_MAIN(bootlens::UdisksAccessTest)
#include "udisks_access_test.moc"
