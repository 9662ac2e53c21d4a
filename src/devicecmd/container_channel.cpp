// SPDX-License-Identifier: Apache-2.0
#include "devicecmd/container_channel.h"

namespace bootlens {

// Replaces only the size in the image file's answer; a failed answer passes through unchanged.
GeometryAnswer ContainerChannel::QueryGeometry() {
  GeometryAnswer geometry = ImageFileChannel::QueryGeometry();
  if (geometry.error_number == 0)
    geometry.disk_size = disk_bytes_;
  return geometry;
}

}  // namespace bootlens
