// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "diskio/disk_context.h"

namespace bootlens {

// Why `directory` may not receive files copied out of `disk`, empty when it may: it must be an
// existing directory, and not on the disk being read (a partition of the same block device, or
// a loop device over the same image file, or anything built over those such as device-mapper)
// so that the copy never writes to the source.
std::string DestinationRefusal(const DiskContext& disk, const std::string& directory);

}  // namespace bootlens
