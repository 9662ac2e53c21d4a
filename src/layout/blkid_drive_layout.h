// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "diskio/blkid_partition_list.h"
#include "layout/drive_layout.h"

namespace bootlens {

// A drive layout made from libblkid's partition list, or the errno of why none can be made.
struct BlkidLayoutResult {
  int error_number = 0;
  TDriveLayoutInformation layout{};
};

// Lays libblkid's partitions out as the drive-layout record: the four primary slots in table
// order, then a group of four slots per logical partition. Fields libblkid does not report
// stay 0 (kBlkidUnreportedFields names them). `sector_size` is the drive's logical sector
// size, in which HiddenSectors counts. Only an MBR ("dos") table fits the record: any other
// kind fails with EOPNOTSUPP, and more logical partitions than the record holds with ENOBUFS.
// No table at all is an answer: zero entries.
BlkidLayoutResult DriveLayoutFromBlkid(const BlkidPartitionTable& table, uint32_t sector_size);

// One sentence naming the fields of the system's view that libblkid does not report.
extern const char kBlkidUnreportedFields[];

}  // namespace bootlens
