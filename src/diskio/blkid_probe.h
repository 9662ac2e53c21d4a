#pragma once

#include <blkid/blkid.h>

#include <cerrno>
#include <memory>
#include <type_traits>

namespace bootlens {

// A libblkid probe freed with the object.
struct BlkidProbeDeleter {
  void operator()(blkid_probe probe) const { blkid_free_probe(probe); }
};
using BlkidProbePtr = std::unique_ptr<std::remove_pointer_t<blkid_probe>, BlkidProbeDeleter>;

// libblkid does not always set errno when it fails; a failure must never read as success.
inline int BlkidErrnoOr(int fallback) {
  return errno != 0 ? errno : fallback;
}

}  // namespace bootlens
