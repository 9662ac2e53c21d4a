// SPDX-License-Identifier: Apache-2.0
#include "layout/get_drive_layout.h"

#include <cerrno>

#include "diskio/blkid_load_failure.h"
#include "diskio/blkid_partition_list.h"
#include "diskio/system_error.h"
#include "layout/blkid_drive_layout.h"
#include "partitions/extended_chain_walk.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// The logical partitions the record holds besides the four primary slots.
constexpr size_t kMaxLogicals = (kDriveLayoutEntries - 4) / 4;

// Whether the MBR's extended chains hold more logical partitions than the record can: then
// libblkid's answer could only be refused, and its walk of a long chain costs time
// quadratic in the chain's length. The walk here stops one record past the bound.
bool ChainsExceedTheRecord(const DiskContext& disk) {
  SectorBuffer mbr{};
  if (disk.ReadSectors(0, mbr).error_number != 0 || mbr[510] != 0x55 || mbr[511] != 0xAA)
    return false;
  size_t logicals = 0;
  for (const TPartitionEntry& entry : GetPartitionEntries(mbr)) {
    if (!IsExtendedPartitionType(entry.PartitionType()))
      continue;
    logicals +=
        WalkExtendedChain(disk, entry.dLbaStart(), entry.dLbaSize(), kMaxLogicals + 1 - logicals)
            .records.size();
    if (logicals > kMaxLogicals)
      return true;
  }
  return false;
}

}  // namespace

std::optional<TDriveLayoutInformation> GetDriveLayout(const DiskContext& disk,
                                                      const MessageSink& message_box) {
  BlkidPartitionAnswer answer;
  if (ChainsExceedTheRecord(disk)) {
    answer.probe_error = ENOBUFS;  // what the record would refuse libblkid's answer with
  } else {
    answer = ProbeBlkidPartitions(disk.location, disk.logical_sector_size);
  }
  if (answer.open_error != 0)
    return std::nullopt;
  int error_number = answer.probe_error;
  if (error_number == 0) {
    BlkidLayoutResult converted = DriveLayoutFromBlkid(answer.table, disk.logical_sector_size);
    if (converted.error_number == 0)
      return converted.layout;
    error_number = converted.error_number;
  }
  const int32_t code = SystemErrorFromErrno(error_number);
  if (message_box) {
    // Not a fault of the drive: the system's parser itself is missing, and the loader says why.
    if (error_number == ELIBACC)
      message_box("libblkid could not be loaded: " + BlkidLoadFailure());
    else
      message_box(SystemErrorText(code) + "   " + Dec(code));
  }
  return std::nullopt;
}

}  // namespace bootlens
