#include "layout/get_drive_layout.h"

#include "diskio/blkid_partition_list.h"
#include "diskio/system_error.h"
#include "layout/blkid_drive_layout.h"
#include "text/number_format.h"

namespace bootlens {

std::optional<TDriveLayoutInformation> GetDriveLayout(const DiskContext& disk,
                                                      const MessageSink& message_box) {
  const BlkidPartitionAnswer answer = ProbeBlkidPartitions(disk.location, disk.logical_sector_size);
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
  if (message_box)
    message_box(SystemErrorText(code) + "   " + Dec(code));
  return std::nullopt;
}

}  // namespace bootlens
