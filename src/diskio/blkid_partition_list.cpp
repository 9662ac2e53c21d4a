// SPDX-License-Identifier: Apache-2.0
#include "diskio/blkid_partition_list.h"

#include <cerrno>
#include <memory>

#include "diskio/blkid_probe.h"
#include "diskio/container_probe_copy.h"
#include "diskio/posix_read.h"
#include "oscommon/unique_fd.h"

namespace bootlens {
namespace {

BlkidPartition ReadPartition(const BlkidLibrary& blkid, blkid_partition partition) {
  BlkidPartition result;
  result.partno = blkid.partition_get_partno(partition);
  result.start = static_cast<uint64_t>(blkid.partition_get_start(partition));
  result.size = static_cast<uint64_t>(blkid.partition_get_size(partition));
  result.type = static_cast<uint8_t>(blkid.partition_get_type(partition));
  result.flags = blkid.partition_get_flags(partition);
  result.extended = blkid.partition_is_extended(partition) != 0;
  result.logical = blkid.partition_is_logical(partition) != 0;
  return result;
}

}  // namespace

BlkidPartitionAnswer ProbeBlkidPartitions(const std::string& location, uint32_t sector_size) {
  BlkidPartitionAnswer answer;
  // The descriptor is ours and read-only; libblkid only borrows it.
  UniqueFd fd = OpenDiskReadOnly(location);
  if (const ContainerFormat format = DetectContainerFormat(location);
      fd.valid() && format != ContainerFormat::kNone) {
    // A container's disk: libblkid reads a copy of where its tables lie.
    const ContainerOpening container = OpenContainerImage(format, location);
    fd = container.image != nullptr ? CopyDiskForProbe(*container.image, sector_size)
                                    : UniqueFd::Failed(container.error_number);
  }
  if (!fd.valid()) {
    answer.open_error = fd.open_error();
    return answer;
  }
  NewBlkidProbe made = MakeBlkidProbe();
  if (!made.probe) {
    answer.probe_error = made.error;
    return answer;
  }
  const BlkidProbePtr probe = std::move(made.probe);
  const BlkidLibrary& blkid = *Blkid();
  errno = 0;
  if (blkid.probe_set_device(probe.get(), fd.get(), 0, 0) != 0) {
    answer.probe_error = BlkidErrnoOr(EIO);
    return answer;
  }
  // An image file has no sector size of its own: libblkid must read its tables in the one the
  // disk was partitioned with.
  if (sector_size != 0 && blkid.probe_set_sectorsize(probe.get(), sector_size) != 0) {
    answer.probe_error = BlkidErrnoOr(EINVAL);
    return answer;
  }
  // Only the partition chain: a file system signature on the whole drive must not make
  // the answer ambivalent, and the topology chain would ask the device for more than we need.
  blkid.probe_enable_superblocks(probe.get(), 0);
  blkid.probe_enable_topology(probe.get(), 0);
  blkid.probe_enable_partitions(probe.get(), 1);
  errno = 0;
  const int probed = blkid.do_safeprobe(probe.get());
  if (probed == 1)
    return answer;  // no partition table at all
  if (probed != 0) {
    // -2: libblkid found more than one candidate and would not choose; that is no answer.
    answer.probe_error = probed == -2 ? EUCLEAN : BlkidErrnoOr(EIO);
    return answer;
  }
  errno = 0;
  const blkid_partlist list = blkid.probe_get_partitions(probe.get());
  if (list == nullptr) {
    answer.probe_error = BlkidErrnoOr(EIO);
    return answer;
  }
  const blkid_parttable root = blkid.partlist_get_table(list);
  if (root == nullptr)
    return answer;

  const char* type = blkid.parttable_get_type(root);
  const char* id = blkid.parttable_get_id(root);
  answer.table.type = type != nullptr ? type : "";
  answer.table.id = id != nullptr ? id : "";
  const int count = blkid.partlist_numof_partitions(list);
  for (int i = 0; i < count; ++i) {
    const blkid_partition partition = blkid.partlist_get_partition(list, i);
    if (partition == nullptr || blkid.partition_get_table(partition) != root)
      continue;
    answer.table.partitions.push_back(ReadPartition(blkid, partition));
  }
  return answer;
}

}  // namespace bootlens
