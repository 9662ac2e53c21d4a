// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cerrno>
#include <memory>
#include <type_traits>

#include "diskio/blkid_library.h"

namespace bootlens {

// A libblkid probe freed with the object.
struct BlkidProbeDeleter {
  // A probe exists only once the library was loaded.
  void operator()(blkid_probe probe) const { Blkid()->free_probe(probe); }
};
using BlkidProbePtr = std::unique_ptr<std::remove_pointer_t<blkid_probe>, BlkidProbeDeleter>;

// libblkid does not always set errno when it fails; a failure must never read as success.
inline int BlkidErrnoOr(int fallback) {
  return errno != 0 ? errno : fallback;
}

// A new probe, or why there is none: ELIBACC when libblkid cannot be loaded, else libblkid's
// errno. With a probe, Blkid() is the loaded library.
struct NewBlkidProbe {
  BlkidProbePtr probe;
  int error = 0;
};
inline NewBlkidProbe MakeBlkidProbe() {
  const BlkidLibrary* blkid = Blkid();
  if (blkid == nullptr)
    return {nullptr, ELIBACC};
  errno = 0;
  BlkidProbePtr probe(blkid->new_probe());
  if (!probe)
    return {nullptr, BlkidErrnoOr(ENOMEM)};
  return {std::move(probe), 0};
}

}  // namespace bootlens
