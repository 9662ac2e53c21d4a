// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "diskio/container_image.h"
#include "oscommon/unique_fd.h"

namespace bootlens {

// libblkid reads through a descriptor, and a container's descriptor holds the container, not
// its disk. Its probes are handed instead an anonymous memory file of the probed range's size
// that holds the bytes of the disk where signatures lie; the rest reads as zeros and takes no
// memory. A probe answer from the copy names signatures only: no sector is shown from it.
// Bytes the container cannot serve stay zero there. The descriptor is read-only; open_error
// says why there is none.

// For a file system probe of [offset, offset + size) of the disk: the range's first 2 MiB
// and last 1 MiB.
UniqueFd CopyRangeForProbe(ContainerImage& image, uint64_t offset, uint64_t size);

// For a partition table probe of the whole disk: its first and last 1 MiB (the MBR, both GPT
// copies) and every boot record of the extended chains the MBR starts.
UniqueFd CopyDiskForProbe(ContainerImage& image, uint32_t sector_size);

}  // namespace bootlens
