#pragma once

#include <string>

#include "diskio/drive_source.h"

namespace bootlens {

// Vendor, product, revision and serial texts of a block device from its sysfs directory
// (/sys/dev/block/MAJOR:MINOR), exactly as the kernel keeps them; a text the kernel does not
// have stays empty. Errors are left 0.
IdentityAnswer ReadSysfsIdentityTexts(const std::string& block_dir);

}  // namespace bootlens
