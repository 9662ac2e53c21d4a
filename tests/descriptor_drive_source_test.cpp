// SPDX-License-Identifier: Apache-2.0
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "diskio/descriptor_drive_source.h"
#include "diskio/disk_context.h"
#include "drives/drive_device.h"
#include "test_disk_image.h"
#include "test_support.h"

namespace bootlens {
namespace {

// An image of numbered sectors (NumberedDisk).
std::filesystem::path WriteNumberedImage(const std::filesystem::path& folder, int sectors) {
  const auto path = folder / "numbered.img";
  test::WriteImage(path, test::NumberedDisk(static_cast<uint64_t>(sectors)).bytes());
  return path;
}

// Closing the original leaves the returned copy as the only descriptor this helper keeps open, so
// a result that merely borrowed the number would fail on its first use. A failed open passes -1
// on, which the copy reports as EBADF.
UniqueFd HandedOver(const std::filesystem::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  UniqueFd copy = UniqueFd::DuplicateReadOnly(fd);
  ::close(fd);
  return copy;
}

TEST(DuplicateReadOnly, KeepsOnlyDescriptorsThatCannotWrite) {
  test::TempDir dir;
  const auto image = WriteNumberedImage(dir.path(), 1);
  // O_RDWR is refused although it could serve reads: what counts is that the descriptor cannot
  // write, not that it can read.
  const struct {
    int flags;
    int error;
  } cases[] = {{O_RDONLY, 0}, {O_RDWR, EBADF}, {O_WRONLY, EBADF}};
  for (const auto& c : cases) {
    const UniqueFd fd = HandedOver(image, c.flags);
    EXPECT_EQ(fd.valid(), c.error == 0) << c.flags;
    EXPECT_EQ(fd.open_error(), c.error) << c.flags;
  }
  EXPECT_EQ(UniqueFd::DuplicateReadOnly(-1).open_error(), EBADF);
}

// The node udisks2 opened for us cannot be opened again here: every answer must come from the
// descriptor itself, which the removed file shows.
TEST(DescriptorDriveSource, ReadsThroughTheDescriptorAloneAndNeverReopens) {
  test::TempDir dir;
  const auto image = WriteNumberedImage(dir.path(), 4);
  auto drive =
      std::make_shared<DescriptorDriveSource>("/dev/handed-over", HandedOver(image, O_RDONLY));
  // Unlinking takes away only the name, and the open descriptor keeps the data alive. The drive
  // was also given a path other than the image's, so neither name leads back to these bytes.
  std::filesystem::remove(image);

  EXPECT_EQ(drive->CheckOpen(), 0);
  EXPECT_EQ(drive->Kind(), DriveKind::kImageFile);
  EXPECT_EQ(drive->QuerySize().bytes, 4u * 512);

  const DiskContext context = MakeDiskContext(drive);
  EXPECT_EQ(context.size_bytes, 4u * 512);
  std::array<uint8_t, 512> sector{};
  ASSERT_EQ(context.ReadSectors(2, sector).error_number, 0);
  // The numbering starts at one, so sector 2 holds 3; checking both ends shows that the whole
  // sector was filled.
  EXPECT_EQ(sector.front(), 3);
  EXPECT_EQ(sector.back(), 3);

  // A read past the end transfers what there is and says why it stopped.
  std::array<uint8_t, 1024> tail{};
  // The image ends at byte 2048 and the read asks for 1024 bytes from 1536, so 512 remain.
  const RawReadResult past_end = drive->ReadAt(3 * 512, tail);
  EXPECT_EQ(past_end.error_number, ENODATA);
  EXPECT_EQ(past_end.bytes_read, 512u);

  const OpenedChannel channel = OpenDriveChannel(*drive);
  EXPECT_EQ(channel.open_error, 0);
  EXPECT_NE(channel.channel, nullptr);
}

TEST(DescriptorDriveSource, WithoutADescriptorEveryRequestFails) {
  // An empty descriptor is reported by each request as EBADF, the size query included, rather than
  // as a drive of zero bytes.
  DescriptorDriveSource drive("/dev/handed-over", UniqueFd{});
  std::array<uint8_t, 512> sector{};
  EXPECT_EQ(drive.CheckOpen(), EBADF);
  EXPECT_EQ(drive.ReadAt(0, sector).error_number, EBADF);
  EXPECT_EQ(drive.QuerySize().error_number, EBADF);
  EXPECT_EQ(OpenDriveChannel(drive).open_error, EBADF);
}

}  // namespace
}  // namespace bootlens
