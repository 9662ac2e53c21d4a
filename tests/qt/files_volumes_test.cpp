// SPDX-License-Identifier: Apache-2.0
// The Files tab's toolkit-free part: which volumes it offers and how they are numbered, the start
// sector typed, the copy's progress and its summary.
#include <QTest>

#include "app/files_lines.h"
#include "app/files_volumes.h"

namespace bootlens {
namespace {

// Checks the plain functions behind the Files tab by feeding them hand-made maps, finds and copy
// reports and comparing the returned lists, numbers and texts, with no disk or window involved.
// Partition and Find fill in just the fields the volume list needs, with fixed sizes of 2048 and
// 4096 sectors that appear as 1.0 MiB and 2.0 MiB in the expected texts. A null type makes a
// partition without a known file system, which is a different case from one whose type holds no
// files, such as swap. The tests share no state and can run in any order.
MapPartition Partition(uint32_t number, uint64_t start, const char* type) {
  MapPartition p;
  p.number = number;
  p.start = start;
  p.size = 2048;
  if (type != nullptr) {
    p.filesystem = FileSystemInfo{};
    p.filesystem->type = type;
  }
  return p;
}

ScanFind Find(uint64_t start, const char* type, TableCover cover) {
  ScanFind f;
  f.start = start;
  f.sectors = 4096;
  f.type = type;
  f.in_table = cover;
  return f;
}

}  // namespace

class FilesVolumesTest : public QObject {
  Q_OBJECT

 private slots:
  // Swap, the partition without a file system and the LUKS find drop out, yet the others keep
  // their numbers: partition 5 stays p5 though it is second in the list, and the ntfs find stays
  // find 3. Find 1 is offered even though p1 starts at the same sector.
  void offersPartitionsWithFilesThenTheFinds() {
    DiskMap map;
    map.sector_count = 100000;
    map.partitions = {Partition(1, 2048, "vfat"), Partition(2, 4096, "swap"),
                      Partition(3, 6144, nullptr), Partition(5, 8192, "ext4")};
    map.partitions[0].filesystem->label = "DATA";
    const std::vector<ScanFind> finds = {Find(2048, "vfat", TableCover::kExact),
                                         Find(20000, "crypto_LUKS", TableCover::kNone),
                                         Find(30000, "ntfs", TableCover::kNone)};
    const std::vector<FilesVolume> volumes = FilesVolumes(map, finds);
    QStringList names;
    for (const FilesVolume& v : volumes)
      names << QString::fromStdString(v.name) + "@" + QString::number(v.start);
    // Numbered as the map and the Search tab number them, not by place in this list.
    QCOMPARE(names, (QStringList{"p1@2048", "p5@8192", "find 1@2048", "find 3@30000"}));
    QCOMPARE(QString::fromStdString(volumes[0].text),
             QStringLiteral("p1: sector 2048, vfat \"DATA\", 1.0 MiB"));
    // The note depends on the find's cover: volumes[3] was made with kNone and carries it,
    // volumes[2] with kExact and does not.
    QVERIFY(QString::fromStdString(volumes[3].text).endsWith(QStringLiteral("(in no table)")));
    QVERIFY(!QString::fromStdString(volumes[2].text).contains(QStringLiteral("in no table")));
  }

  // A file system in sector 0 is offered as "disk", with the whole disk as its size: 2048 sectors
  // are 1.0 MiB. Of the four lost volumes just ext4 remains.
  void offersAWholeDiskVolumeAndTheMapsLostVolumes() {
    DiskMap map;
    map.sector_count = 2048;
    map.sector_zero_filesystem = FileSystemInfo{};
    map.sector_zero_filesystem->type = "vfat";
    map.sector_zero_filesystem->label = "STICK";
    LostVolume ext4;
    ext4.start = 4096;
    ext4.sectors = 2048;
    ext4.filesystem.type = "ext4";
    LostVolume chain;  // a lost extended chain holds no files of its own
    chain.start = 8192;
    chain.extended_boot_records = 3;
    LostVolume swap;
    swap.start = 16384;
    swap.filesystem.type = "swap";
    LostVolume found_again;  // the search's find stands for it
    // Same start as the find passed in below. Listing both would offer one volume twice, so the
    // lost one gives way and the find's size is shown.
    found_again.start = 32768;
    found_again.filesystem.type = "ntfs";
    map.lost_volumes = {ext4, chain, swap, found_again};
    const std::vector<FilesVolume> volumes =
        FilesVolumes(map, {Find(32768, "ntfs", TableCover::kNone)});
    QStringList lines;
    for (const FilesVolume& v : volumes)
      lines << QString::fromStdString(v.name) + "@" + QString::number(v.start) + ": " +
                   QString::fromStdString(v.text);
    QCOMPARE(lines,
             (QStringList{"disk@0: disk: sector 0, vfat \"STICK\", 1.0 MiB",
                          "lost 1@4096: lost 1: sector 4096, ext4, 1.0 MiB (in no table)",
                          "find 1@32768: find 1: sector 32768, ntfs, 2.0 MiB (in no table)"}));
  }

  // With 10000 sectors the last valid start is 9999, so 10000 is the first one refused. 0x800 and
  // 800h are both 2048, and p1+2 counts two sectors on from the partition's start, giving 2050. A
  // missing partition, an empty text and a bare word give no sector.
  void readsTheStartAsSectorDoesAndBoundsIt() {
    DiskMap map;
    map.sector_count = 10000;
    map.partitions = {Partition(1, 2048, "vfat")};
    const struct {
      const char* text;
      std::optional<uint64_t> lba;
    } cases[] = {
        {"2048", 2048},     {"0x800", 2048},         {"800h", 2048},          {"p1", 2048},
        {"p1+2", 2050},     {"9999", 9999},          {"10000", std::nullopt}, {"p2", std::nullopt},
        {"", std::nullopt}, {"sector", std::nullopt}};
    for (const auto& c : cases) {
      const FilesStart start = ParseFilesStart(c.text, map);
      QVERIFY2(start.lba == c.lba, c.text);
      // Exactly one of the two is set: a sector without an error, or an error without a sector.
      QVERIFY2(start.lba.has_value() == start.error.empty(), c.text);
    }
    QCOMPARE(QString::fromStdString(ParseFilesStart("10000", map).error),
             QStringLiteral("sector 10000 lies past the disk's last sector, 9999"));
  }

  void progressFollowsBytesAndFilesWithoutSizes() {
    FilesCopyProgress p;
    // While the files are still being counted there is no total to divide by, so the result is 0.
    QCOMPARE(FilesCopyProgressPermille(p), 0);
    QCOMPARE(QString::fromStdString(FilesCopyProgressText(p)),
             QStringLiteral("Counting the files to copy ..."));
    p.counting = false;
    p.total_files = 4;
    p.done.files_done = 1;
    // Empty files only: the count of files is the measure.
    QCOMPARE(FilesCopyProgressPermille(p), 250);
    p.total_bytes = 2048;
    p.done.bytes_done = 1024;
    p.done.current_path = "/docs/a.txt";
    // Once there are bytes to copy they decide: 1024 of 2048 is 500, although just 1 file of 4 is
    // done. The text shows the same value as 50%.
    QCOMPARE(FilesCopyProgressPermille(p), 500);
    QCOMPARE(QString::fromStdString(FilesCopyProgressText(p)),
             QStringLiteral("50% - 1 of 4 files, 1.0 KiB of 2.0 KiB - /docs/a.txt"));
    // A file grown since it was counted never takes the bar past its end.
    p.done.bytes_done = 4096;
    // 4096 of 2048 bytes would be 2000 permille; the result is held at 1000.
    QCOMPARE(FilesCopyProgressPermille(p), 1000);
  }

  void summarySaysWhatStoppedTheCopy() {
    DiskContext disk;
    disk.location = "disk.img";
    FilesCopyReport refused;
    // A refusal replaces the whole summary, so no counts or destination follow it.
    refused.outcome.refused = "disk.img holds the destination";
    QCOMPARE(QString::fromStdString(FilesCopySummary(disk, refused)),
             QStringLiteral("Nothing copied: disk.img holds the destination"));
    FilesCopyReport full;
    full.destination = "/mnt/usb";
    full.outcome.files_written = 1;
    full.bytes_written = 512;
    full.outcome.files_damaged = 1;
    full.outcome.destination_full = true;
    // Notices come after the summary's own line, each on a new line and word for word.
    full.notices = {"/mnt/usb: the disk is full; the copy stopped at /big.iso"};
    QCOMPARE(QString::fromStdString(FilesCopySummary(disk, full)),
             QStringLiteral("Copied 1 file (512 B) to /mnt/usb; 1 damaged, 0 errors; the "
                            "destination is full: the copy stopped.\n/mnt/usb: the disk is "
                            "full; the copy stopped at /big.iso"));
  }
};

}  // namespace bootlens

// No application object is created, which is enough here because the code under test handles
// strings and numbers without widgets or events.
QTEST_APPLESS_MAIN(bootlens::FilesVolumesTest)
#include "files_volumes_test.moc"
