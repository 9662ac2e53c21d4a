// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "diskio/image_file_source.h"
#include "diskio/sector_read.h"
#include "diskio/system_error.h"
#include "drives/drive_device.h"
#include "test_disk_image.h"
#include "test_support.h"

namespace bootlens {
namespace {

// Drive numbers 0 to 255 and sectors from 0 up are accepted; the cases sit just outside those
// bounds. The result starts at 77 and the buffer at EEh, to show that a refusal overwrites both
// result fields but leaves the buffer as it was.
TEST(ReadSectorLBA, RejectsArgumentsBeforeAnyAccess) {
  auto drive = test::ScriptedDrive(test::NumberedDisk(4));
  ScopedActiveCatalogue catalogue(test::CatalogueOf({drive}));
  struct Case {
    int32_t drive;
    int64_t lba;
  } cases[] = {{-1, 0}, {256, 0}, {0, -1}};
  for (const auto& c : cases) {
    SectorBuffer buffer;
    buffer.fill(0xEE);
    TSectorReadResult result{77, 77};
    ReadSectorLBA(buffer, c.drive, 512, c.lba, result);
    EXPECT_EQ(result.ErrorCode, -1);
    EXPECT_EQ(result.BytesRead, 0u);
    EXPECT_EQ(buffer[0], 0xEE);
  }
  EXPECT_EQ(drive->ReadCount(), 0u);
}

// The sector size only scales the address: sector 3 at 512 bytes starts at byte 1536, and sector 1
// at 4096 bytes starts at byte 4096. The length read stays 512. In the numbered disk, sector n is
// filled with n + 1, so sector 3 yields 4 and sector 8 yields 9.
TEST(ReadSectorLBA, ReadsBySectorSizeButAlways512Bytes) {
  auto drive = test::ScriptedDrive(test::NumberedDisk(16));
  ScopedActiveCatalogue catalogue(test::CatalogueOf({drive}));
  SectorBuffer buffer{};
  TSectorReadResult result;
  ReadSectorLBA(buffer, 0, 512, 3, result);
  EXPECT_EQ(result.ErrorCode, 0);
  EXPECT_EQ(result.BytesRead, 512u);
  EXPECT_EQ(buffer[0], 4);
  ReadSectorLBA(buffer, 0, 4096, 1, result);  // starts at byte 4096: sector 8
  EXPECT_EQ(buffer[511], 9);
  EXPECT_EQ(drive->ReadOffsets(), (std::vector<uint64_t>{1536, 4096}));
}

TEST(ReadSectorLBA, FailuresCarryTheSystemCode) {
  auto denied = test::ScriptedDrive(test::NumberedDisk(4));
  denied->FailOpen(EACCES);
  auto failing = test::ScriptedDrive(test::NumberedDisk(4));
  failing->FailReadAt(512, EIO);
  ScopedActiveCatalogue catalogue(test::CatalogueOf({denied, failing}));
  struct Case {
    int32_t drive;
    int64_t lba;
    int32_t code;
    uint32_t bytes;
  } cases[] = {{0, 0, 5, 0}, {1, 1, 1117, 0}, {1, 4, 38, 0}, {2, 0, 2, 0}, {255, 0, 2, 0}};
  for (const auto& c : cases) {
    SectorBuffer buffer;
    buffer.fill(0xEE);
    TSectorReadResult result;
    ReadSectorLBA(buffer, c.drive, 512, c.lba, result);
    EXPECT_EQ(result.ErrorCode, c.code) << c.drive << "/" << c.lba;
    EXPECT_EQ(result.BytesRead, c.bytes);
    // A failed read leaves the caller's buffer alone, so old content must not be taken for sector
    // data without looking at the result.
    EXPECT_EQ(buffer[0], 0xEE);
  }
}

TEST(ReadSectorLBA, OffsetBeyond64BitsRaises) {
  auto drive = test::ScriptedDrive(test::NumberedDisk(1));
  ScopedActiveCatalogue catalogue(test::CatalogueOf({drive}));
  SectorBuffer buffer{};
  TSectorReadResult result;
  // 2^54 sectors of 2^9 bytes is 2^63, one more than a signed 64-bit offset can hold. This is
  // raised as an exception rather than reported in the result, and it happens before the drive is
  // read.
  EXPECT_THROW(ReadSectorLBA(buffer, 0, 512, int64_t{1} << 54, result), std::overflow_error);
  EXPECT_EQ(drive->ReadCount(), 0u);
}

TEST(ImageFileSource, BadImagesFailWithWordedCodes) {
  test::TempDir dir;
  const auto path = [&](const char* name) { return (dir.path() / name).string(); };
  test::WriteImage(path("empty.img"), {});
  test::WriteImage(path("short.img"), std::vector<uint8_t>(100, 'x'));
  std::filesystem::create_directory(path("folder"));
  // Opening a FIFO for reading would wait for a writer: it must fail at once instead.
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  // The short image delivers its 100 bytes and still reports end of file, so a caller has to look
  // at the code as well as the count. A FIFO and a character device such as /dev/null share one
  // code, while a folder has its own.
  struct Case {
    std::string path;
    int32_t code;
    uint32_t bytes;
  } cases[] = {{path("missing.img"), syserr::kFileNotFound, 0},
               {path("empty.img"), syserr::kHandleEof, 0},
               {path("short.img"), syserr::kHandleEof, 100},
               {path("folder"), syserr::kInvalidFunction, 0},
               {path("fifo"), syserr::kInvalidParameter, 0},
               {"/dev/null", syserr::kInvalidParameter, 0}};
  std::vector<std::string> paths;
  for (const auto& c : cases)
    paths.push_back(c.path);
  // Paths that cannot be opened still get an entry in the catalogue; the failure appears only when
  // the sector is read. The order of the paths gives the drive numbers, which is why the index
  // into the cases serves as the drive number below.
  ScopedActiveCatalogue catalogue(DriveCatalogue::FromPaths(paths));
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    SectorBuffer buffer{};
    TSectorReadResult result;
    ReadSectorLBA(buffer, i, 512, 0, result);
    EXPECT_EQ(result.ErrorCode, cases[i].code) << cases[i].path;
    EXPECT_EQ(result.BytesRead, cases[i].bytes) << cases[i].path;
    EXPECT_FALSE(SystemErrorText(result.ErrorCode).empty());
  }
  // Each way into the source has to refuse the FIFO by itself, since any of them could otherwise
  // be the one that blocks. All four report the errno value, not the translated code that the
  // sector read returns.
  const ImageFileSource fifo(path("fifo"));
  EXPECT_EQ(fifo.CheckOpen(), EINVAL);
  EXPECT_EQ(fifo.QuerySize().error_number, EINVAL);
  EXPECT_EQ(QueryDriveIdentity(fifo).open_error, EINVAL);
  EXPECT_EQ(OpenDriveChannel(fifo).open_error, EINVAL);
}

TEST(ImageFileSource, ReadsTheSampleImageWithoutChangingIt) {
  const std::string image = test::SampleImagePath();
  struct stat before {};
  ASSERT_EQ(stat(image.c_str(), &before), 0);
  ScopedActiveCatalogue catalogue(DriveCatalogue::FromPaths({image}));
  SectorBuffer buffer{};
  TSectorReadResult result;
  ReadSectorLBA(buffer, 0, 512, 0, result);
  EXPECT_EQ(result.ErrorCode, 0);
  EXPECT_EQ(result.BytesRead, 512u);
  EXPECT_EQ(buffer[510], 0x55);
  EXPECT_EQ(buffer[511], 0xAA);
  struct stat after {};
  ASSERT_EQ(stat(image.c_str(), &after), 0);
  // Seconds and nanoseconds are both compared, because a write within the same second would change
  // only the second field.
  EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

// Reads the sample image through a loop device with the block-device backend, where the
// machine lets the test attach one.
TEST(BlockDeviceSource, ReadsALoopDevice) {
  if (geteuid() != 0)
    GTEST_SKIP() << "attaching a loop device needs root";
  std::string node;
  // The command's output lands in node: the device path on success, the text shown in the skip
  // message on failure.
  if (test::RunCommand("losetup --find --show --read-only '" + test::SampleImagePath() + "'",
                       &node) != 0) {
    GTEST_SKIP() << "no loop device could be attached: " << node;
  }
  // The output ends in a newline, which would otherwise become part of the device path and of the
  // detach command.
  while (!node.empty() && (node.back() == '\n' || node.back() == ' '))
    node.pop_back();
  ScopedActiveCatalogue catalogue(DriveCatalogue::FromPaths({node}));
  const auto drive = ActiveCatalogue().Find(0);
  EXPECT_EQ(drive->Kind(), DriveKind::kBlockDevice);
  SectorBuffer buffer{};
  TSectorReadResult result;
  // At 512 bytes a sector, 2048 is byte 1 MiB of the image.
  ReadSectorLBA(buffer, 0, 512, 2048, result);  // the FAT16 boot sector
  const SizeResult size = drive->QuerySize();
  // The device is detached once the read and the size are held in locals and before the checks on
  // them, so a failed check cannot leave the loop device attached.
  test::RunCommand("losetup --detach " + node);
  EXPECT_EQ(result.ErrorCode, 0);
  // A FAT16 boot sector keeps its file system type text at offset 54.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&buffer[54]), 5), "FAT16");
  EXPECT_EQ(size.bytes, 64u * 1024 * 1024);
}

}  // namespace
}  // namespace bootlens
