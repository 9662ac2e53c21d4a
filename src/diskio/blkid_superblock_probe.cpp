// SPDX-License-Identifier: Apache-2.0
#include "diskio/blkid_superblock_probe.h"

#include <cerrno>
#include <limits>

#include "diskio/blkid_probe.h"
#include "diskio/container_probe_copy.h"
#include "diskio/posix_read.h"
#include "oscommon/unique_fd.h"

namespace bootlens {
namespace {

// Asks libblkid what file system superblock a byte range of one drive holds, and returns its
// values as strings. The first call whose range passes the check opens the drive, detects and
// opens a container, and makes the libblkid probe; State keeps the results, failures included, for
// later calls. Each call then points that one probe at the range, on the drive's descriptor or on
// a temporary copy for a container, and sets its filters again before running it. Values are
// copied out before returning, as the next call reuses the probe.
std::string Value(const BlkidLibrary& blkid, blkid_probe probe, const char* name) {
  const char* data = nullptr;
  size_t length = 0;
  if (blkid.probe_lookup_value(probe, name, &data, &length) != 0 || data == nullptr)
    return {};
  // The length can count the terminating NUL, which would otherwise stay in the string and break
  // comparisons.
  std::string text(data, length);
  while (!text.empty() && text.back() == '\0')
    text.pop_back();
  return text;
}

}  // namespace

struct SuperblockProber::State {
  UniqueFd fd;
  // A container's disk: each probe reads a copy of its range (container_probe_copy.h).
  ContainerOpening container;
  bool is_container = false;
  UniqueFd range_copy;
  // Declared after the descriptors, so it is destroyed first, while those it borrows are still
  // open.
  BlkidProbePtr probe;
  int probe_error = 0;
};

SuperblockProber::SuperblockProber(std::string location) : location_(std::move(location)) {}

// Defined here because destroying the unique_ptr needs the complete State.
SuperblockProber::~SuperblockProber() = default;

SuperblockAnswer SuperblockProber::Probe(uint64_t offset, uint64_t size,
                                         uint32_t logical_sector_size) {
  SuperblockAnswer answer;
  constexpr uint64_t kMaxOffset = static_cast<uint64_t>(std::numeric_limits<blkid_loff_t>::max());
  // Subtracting avoids the wrap that offset + size could suffer.
  if (offset > kMaxOffset || size > kMaxOffset - offset) {
    answer.probe_error = EOVERFLOW;
    return answer;
  }
  if (!state_) {
    state_ = std::make_unique<State>();
    // The descriptor is ours and read-only; libblkid only borrows it.
    state_->fd = OpenDiskReadOnly(location_);
    const ContainerFormat format = DetectContainerFormat(location_);
    if (state_->fd.valid() && format != ContainerFormat::kNone) {
      state_->is_container = true;
      state_->container = OpenContainerImage(format, location_);
      // Recorded as a failed open, so later calls report the same errno rather than probe the
      // container file's raw bytes.
      if (state_->container.image == nullptr)
        state_->fd = UniqueFd::Failed(state_->container.error_number);
    }
    if (state_->fd.valid()) {
      NewBlkidProbe made = MakeBlkidProbe();
      state_->probe = std::move(made.probe);
      state_->probe_error = made.error;
    }
  }
  if (!state_->fd.valid()) {
    answer.open_error = state_->fd.open_error();
    return answer;
  }
  if (!state_->probe) {
    answer.probe_error = state_->probe_error;
    return answer;
  }
  const BlkidLibrary& blkid = *Blkid();
  blkid_probe probe = state_->probe.get();
  errno = 0;
  int device = state_->fd.get();
  if (state_->is_container) {
    state_->range_copy = CopyRangeForProbe(*state_->container.image, offset, size);
    if (!state_->range_copy.valid()) {
      answer.probe_error = state_->range_copy.open_error();
      return answer;
    }
    device = state_->range_copy.get();
    // The copy begins at the range's first byte: disk offset 1048576 is byte 0 there.
    offset = 0;
  }
  if (blkid.probe_set_device(probe, device, static_cast<blkid_loff_t>(offset),
                             static_cast<blkid_loff_t>(size)) != 0) {
    answer.probe_error = BlkidErrnoOr(EIO);
    return answer;
  }
  blkid.probe_set_sectorsize(probe, logical_sector_size);
  blkid.probe_enable_partitions(probe, 0);
  blkid.probe_enable_topology(probe, 0);
  blkid.probe_enable_superblocks(probe, 1);
  blkid.probe_set_superblocks_flags(
      probe, BLKID_SUBLKS_TYPE | BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID | BLKID_SUBLKS_VERSION);
  // Clears what the setup calls left, so that BlkidErrnoOr below sees an errno from the probe
  // itself.
  errno = 0;
  const int probed = blkid.do_safeprobe(probe);
  // Nothing recognised is an ordinary answer: type stays empty and no error is set.
  if (probed == 1)
    return answer;
  if (probed == -2) {
    answer.ambivalent = true;
    return answer;
  }
  if (probed != 0) {
    answer.probe_error = BlkidErrnoOr(EIO);
    return answer;
  }
  answer.type = Value(blkid, probe, "TYPE");
  answer.version = Value(blkid, probe, "VERSION");
  answer.label = Value(blkid, probe, "LABEL");
  answer.uuid = Value(blkid, probe, "UUID");
  return answer;
}

}  // namespace bootlens
