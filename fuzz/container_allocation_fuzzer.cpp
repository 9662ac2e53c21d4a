// SPDX-License-Identifier: Apache-2.0
// Feeds arbitrary container files through the allocation tables of their formats (qcow2 L1
// and L2 tables, VMDK grain directory and tables, VHD block table, VHDX region, metadata and
// block tables): the signature detection, then each parser on every input. What comes back is
// checked: runs in order, apart and inside the disk, and what is missing from the file a part
// of what holds data.
//
// The tables of these formats lie megabytes into their files (a VHDX's block table at 2 MiB or
// more), so the input describes a sparse file rather than being one:
//   8 bytes  the disk size the container's library would report, little-endian
//   4 bytes  the file's size (at most 64 MiB), little-endian
//   then any number of pieces: 4 bytes offset, 2 bytes length, the bytes; each written at its
//   offset of the file (what runs past the file's end is left out), the rest zeros.
// scripts/make-fuzz-seeds writes images made by qemu-img in this form.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "diskio/container_allocation.h"
#include "diskio/container_format.h"
#include "diskio/little_endian.h"

using namespace bootlens;

namespace {

constexpr uint64_t kLargestFile = 64u << 20;

// Runs as every parser must leave them: each non-empty, after and apart from the one before,
// none past the disk.
void CheckRuns(const std::vector<DataRun>& runs, uint64_t disk_size) {
  for (size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].first >= runs[i].end || runs[i].end > disk_size ||
        (i > 0 && runs[i].first <= runs[i - 1].end))
      std::abort();
  }
}

void CheckMissingWithinData(const ContainerAllocation& allocation) {
  for (const DataRun& run : allocation.missing) {
    const DataRun covering = NextAllocated(allocation.data, run.first, run.end);
    if (covering.first != run.first || covering.end != run.end)
      std::abort();
  }
}

bool WriteAt(int fd, const uint8_t* data, size_t size, uint64_t offset) {
  for (size_t done = 0; done < size;) {
    const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(offset + done));
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Makes the memory file `fd` the file the input describes.
bool Describe(int fd, const uint8_t* data, size_t size) {
  const uint64_t file_size = std::min<uint64_t>(ReadLe32(data + 8), kLargestFile);
  if (ftruncate(fd, 0) != 0 || ftruncate(fd, static_cast<off_t>(file_size)) != 0)
    return false;
  for (size_t at = 12; at + 6 <= size;) {
    const uint64_t offset = ReadLe32(data + at);
    const size_t length = std::min<size_t>(ReadLe16(data + at + 4), size - at - 6);
    const uint8_t* bytes = data + at + 6;
    at += 6 + length;
    if (offset >= file_size)
      continue;
    if (!WriteAt(fd, bytes, std::min<uint64_t>(length, file_size - offset), offset))
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12)
    return 0;
  // One memory file for the whole run, opened by the parsers through its /proc path as they
  // open any image.
  static const int fd = memfd_create("container", MFD_CLOEXEC);
  if (fd < 0 || !Describe(fd, data, size))
    return 0;
  const uint64_t disk_size = ReadLe64(data);
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  DetectContainerFormat(path);
  for (const ContainerFormat format : {ContainerFormat::kQcow2, ContainerFormat::kVmdk,
                                       ContainerFormat::kVhd, ContainerFormat::kVhdx}) {
    const auto allocation = ReadContainerAllocation(format, path, disk_size);
    if (!allocation)
      continue;
    CheckRuns(allocation->data, disk_size);
    CheckRuns(allocation->missing, disk_size);
    CheckMissingWithinData(*allocation);
  }
  return 0;
}
