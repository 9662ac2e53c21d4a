// SPDX-License-Identifier: Apache-2.0
#include "diskio/container_probe_copy.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <vector>

#include "diskio/little_endian.h"

namespace bootlens {
namespace {

// Copies chosen parts of a container's disk into an anonymous memory file, which can be probed
// through an ordinary descriptor. The file gets the full length of the range or disk, and what is
// not written reads as zeros. CopyRangeForProbe takes the head and tail of one range and moves
// them to offset 0; CopyDiskForProbe keeps disk offsets and adds the extended boot records the MBR
// leads to. ProbeFile remembers its first error, stops writing after it, and returns it in place
// of a descriptor.
constexpr uint64_t kHeadBytes = 2u << 20;
constexpr uint64_t kTailBytes = 1u << 20;
constexpr uint64_t kTableWindow = 1u << 20;
constexpr int kLongestChain = 10000;  // boot records followed in one extended chain

// The anonymous file being filled: written here, handed on read-only.
class ProbeFile {
 public:
  explicit ProbeFile(uint64_t size) : fd_(memfd_create("bootlens-probe", MFD_CLOEXEC)) {
    if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(size)) != 0)
      error_ = errno;
  }
  ~ProbeFile() {
    if (fd_ >= 0)
      close(fd_);
  }
  ProbeFile(const ProbeFile&) = delete;
  ProbeFile& operator=(const ProbeFile&) = delete;

  // Copies [first, end) of the image to the same offset less `base`.
  void Copy(ContainerImage& image, uint64_t first, uint64_t end, uint64_t base) {
    // first must not exceed end, or the difference wraps. Equal bounds give an empty buffer and a
    // loop that does not run.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(end - first, 1u << 20)));
    for (uint64_t at = first; error_ == 0 && at < end; at += buffer.size()) {
      const auto part = std::span<uint8_t>(buffer).first(
          static_cast<size_t>(std::min<uint64_t>(buffer.size(), end - at)));
      if (image.ReadAt(at, part) != 0)
        continue;  // left as zeros: no signature there
      if (pwrite(fd_, part.data(), part.size(), static_cast<off_t>(at - base)) !=
          static_cast<ssize_t>(part.size()))
        error_ = errno != 0 ? errno : EIO;
    }
  }

  UniqueFd ReadOnly() const {
    if (error_ != 0)
      return UniqueFd::Failed(error_);
    // Opening through /proc gives a separate read-only descriptor, which keeps the memory file
    // alive after the destructor closes fd_.
    return UniqueFd::OpenReadOnly("/proc/self/fd/" + std::to_string(fd_));
  }

 private:
  int fd_;
  int error_ = 0;
};

bool ReadSector(ContainerImage& image, uint64_t offset, std::span<uint8_t> sector) {
  return offset <= image.MediaSize() && sector.size() <= image.MediaSize() - offset &&
         image.ReadAt(offset, sector) == 0;
}

// The boot records of the extended chains the MBR in `mbr` starts, as byte offsets.
std::set<uint64_t> ExtendedBootRecords(ContainerImage& image, std::span<const uint8_t> mbr,
                                       uint32_t sector_size) {
  std::set<uint64_t> records;
  if (mbr.size() < 512 || mbr[510] != 0x55 || mbr[511] != 0xaa)
    return records;
  std::vector<uint8_t> sector(sector_size);
  for (int entry = 0; entry < 4; ++entry) {
    // Entries are 16 bytes from byte 446, so entry 2 is at 478.
    const uint8_t* e = mbr.data() + 446 + entry * 16;
    if (e[4] != 0x05 && e[4] != 0x0f && e[4] != 0x85)
      continue;
    const uint64_t extended_start = ReadLe32(e + 8);
    uint64_t next = extended_start;
    for (int step = 0; step < kLongestChain && next != 0; ++step) {
      const uint64_t offset = next * sector_size;
      // A record already in the set ends the walk, so a chain that loops back stops here.
      if (!records.insert(offset).second || !ReadSector(image, offset, sector))
        break;
      if (sector[510] != 0x55 || sector[511] != 0xaa)
        break;
      // The link sits in the record's second entry and counts from the start of the extended
      // partition, not from this record: start 2048 and link 4096 lead to sector 6144.
      const uint32_t link = ReadLe32(sector.data() + 446 + 16 + 8);
      next = link == 0 ? 0 : extended_start + link;
    }
  }
  return records;
}

}  // namespace

UniqueFd CopyRangeForProbe(ContainerImage& image, uint64_t offset, uint64_t size) {
  const uint64_t disk = image.MediaSize();
  if (offset > disk)
    return UniqueFd::Failed(EINVAL);
  size = std::min(size, disk - offset);
  ProbeFile file(size);
  const uint64_t head_end = offset + std::min(size, kHeadBytes);
  file.Copy(image, offset, head_end, offset);
  // Starting no earlier than head_end avoids copying twice: in a 2.5 MiB range the tail begins at
  // 2 MiB, not 1.5.
  file.Copy(image, std::max(head_end, offset + size - std::min(size, kTailBytes)), offset + size,
            offset);
  return file.ReadOnly();
}

UniqueFd CopyDiskForProbe(ContainerImage& image, uint32_t sector_size) {
  const uint64_t disk = image.MediaSize();
  ProbeFile file(disk);
  const uint64_t head_end = std::min(disk, kTableWindow);
  file.Copy(image, 0, head_end, 0);
  file.Copy(image, std::max(head_end, disk - std::min(disk, kTableWindow)), disk, 0);
  std::vector<uint8_t> mbr(512);
  // A smaller sector, 0 included, would have no bytes 510 and 511 for the signature test.
  if (sector_size < 512)
    sector_size = 512;
  if (ReadSector(image, 0, mbr) && disk >= sector_size) {
    for (const uint64_t record : ExtendedBootRecords(image, mbr, sector_size)) {
      // Earlier records came with the head window; the upper bound keeps the copy within the disk.
      if (record >= head_end && record <= disk - sector_size)
        file.Copy(image, record, record + sector_size, 0);
    }
  }
  return file.ReadOnly();
}

}  // namespace bootlens
