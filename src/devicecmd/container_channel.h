// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "devicecmd/image_file_channel.h"

namespace bootlens {

// Device requests on a container: as on an image file (no device to take commands), except
// that its geometry is the size of the disk it holds, not of the file.
class ContainerChannel : public ImageFileChannel {
 public:
  ContainerChannel(std::string path, UniqueFd fd, uint64_t disk_bytes)
      : ImageFileChannel(std::move(path), std::move(fd)), disk_bytes_(disk_bytes) {}

  GeometryAnswer QueryGeometry() override;

 private:
  uint64_t disk_bytes_;
};

}  // namespace bootlens
