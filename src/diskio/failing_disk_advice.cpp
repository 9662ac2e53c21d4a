// SPDX-License-Identifier: Apache-2.0
#include "diskio/failing_disk_advice.h"

namespace bootlens {

std::string FailingDiskAdvice(const std::string& device) {
  return "the safe course with a failing disk is to image it once with GNU ddrescue (ddrescue "
         "-d " +
         device + " disk.img disk.map) and read the image with --mapfile disk.map";
}

}  // namespace bootlens
