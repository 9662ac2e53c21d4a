// SPDX-License-Identifier: Apache-2.0
#include "drives/drive_device.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "devicecmd/block_device_channel.h"
#include "devicecmd/container_channel.h"
#include "devicecmd/device_access.h"
#include "devicecmd/image_file_channel.h"
#include "diskio/descriptor_drive_source.h"
#include "diskio/posix_read.h"
#include "diskio/rescue_mapped_source.h"
#include "oscommon/unique_fd.h"

namespace bootlens {
namespace {

// The drive whose device answers for `drive`: an image read through a rescue map is the
// image's.
const DriveSource& DeviceHolder(const DriveSource& drive) {
  const RescueMappedSource* mapped = drive.RescueMapped();
  return mapped != nullptr ? DeviceHolder(mapped->Image()) : drive;
}

IdentityAnswer DescriptorIdentity(const DescriptorDriveSource& drive) {
  // The node's texts come from the kernel's records, which need no descriptor; a node that
  // has none (the descriptor is of a file) answers as an image of its size.
  IdentityAnswer answer = QueryBlockDeviceIdentity(drive.Location());
  if (answer.open_error != 0 && !drive.IsBlockDevice()) {
    const SizeResult size = drive.QuerySize();
    answer = ImageIdentityTexts(drive.Location(), size.error_number == 0
                                                      ? std::optional<uint64_t>(size.bytes)
                                                      : std::nullopt);
  }
  return answer;
}

OpenedChannel DescriptorChannel(const DescriptorDriveSource& drive) {
  UniqueFd copy = UniqueFd::DuplicateReadOnly(drive.Descriptor());
  if (!copy.valid())
    return OpenedChannel{copy.open_error(), nullptr};
  if (drive.IsBlockDevice())
    return OpenedChannel{0,
                         std::make_unique<BlockDeviceChannel>(drive.Location(), std::move(copy))};
  return OpenedChannel{0, std::make_unique<ImageFileChannel>(drive.Location(), std::move(copy))};
}

OpenedChannel BlockDeviceNodeChannel(const std::string& node) {
  // O_NONBLOCK: a removable drive without a medium still answers device requests.
  UniqueFd fd = UniqueFd::OpenReadOnly(node, O_NONBLOCK);
  if (!fd.valid())
    return OpenedChannel{fd.open_error(), nullptr};
  return OpenedChannel{0, std::make_unique<BlockDeviceChannel>(node, std::move(fd))};
}

OpenedChannel ImageChannel(const DriveSource& image) {
  const std::string path = image.Location();
  if (image.ContainerName().empty()) {
    UniqueFd fd = OpenDiskReadOnly(path);
    if (!fd.valid())
      return OpenedChannel{fd.open_error(), nullptr};
    return OpenedChannel{0, std::make_unique<ImageFileChannel>(path, std::move(fd))};
  }
  // A container's geometry is the size of the disk it holds, not of its file.
  const SizeResult size = image.QuerySize();
  if (size.error_number != 0)
    return OpenedChannel{size.error_number, nullptr};
  UniqueFd fd = OpenDiskReadOnly(path);
  if (!fd.valid())
    return OpenedChannel{fd.open_error(), nullptr};
  return OpenedChannel{0, std::make_unique<ContainerChannel>(path, std::move(fd), size.bytes)};
}

}  // namespace

IdentityAnswer QueryDriveIdentity(const DriveSource& drive) {
  const DriveSource& holder = DeviceHolder(drive);
  if (const auto* own = dynamic_cast<const DeviceAccess*>(&holder))
    return own->QueryIdentity();
  if (const auto* handed = dynamic_cast<const DescriptorDriveSource*>(&holder))
    return DescriptorIdentity(*handed);
  switch (holder.Kind()) {
    case DriveKind::kBlockDevice:
      return QueryBlockDeviceIdentity(holder.Location());
    case DriveKind::kImageFile:
      // A container's texts name the file the user gave, as for any image.
      return QueryImageFileIdentity(holder.Location());
    case DriveKind::kScripted:
      break;
  }
  return IdentityAnswer{ENOTTY, 0, "", "", "", ""};
}

OpenedChannel OpenDriveChannel(const DriveSource& drive) {
  const DriveSource& holder = DeviceHolder(drive);
  if (const auto* own = dynamic_cast<const DeviceAccess*>(&holder))
    return own->OpenChannel();
  if (const auto* handed = dynamic_cast<const DescriptorDriveSource*>(&holder))
    return DescriptorChannel(*handed);
  switch (holder.Kind()) {
    case DriveKind::kBlockDevice:
      return BlockDeviceNodeChannel(holder.Location());
    case DriveKind::kImageFile:
      return ImageChannel(holder);
    case DriveKind::kScripted:
      break;
  }
  return OpenedChannel{ENOTTY, nullptr};
}

}  // namespace bootlens
