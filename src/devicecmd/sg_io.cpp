// SPDX-License-Identifier: Apache-2.0
#include "devicecmd/sg_io.h"

#include <scsi/sg.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>

namespace bootlens {
namespace {

// Whether the device speaks SG_IO at all. Drivers without it refuse the version query with
// ENOTTY or, like the loop driver, EINVAL; either means the device takes no SCSI commands,
// not that the request was malformed.
int SgInterfaceErrno(int fd) {
  int version = 0;
  if (ioctl(fd, SG_GET_VERSION_NUM, &version) == 0)
    return 0;
  return errno == EINVAL ? ENOTTY : errno;
}

}  // namespace

SgIoResult RunSgIo(int fd, std::span<const uint8_t> cdb, std::span<uint8_t> data_in,
                   unsigned timeout_ms) {
  SgIoResult result;
  result.error_number = SgInterfaceErrno(fd);
  if (result.error_number != 0)
    return result;
  sg_io_hdr_t header{};
  header.interface_id = 'S';
  header.dxfer_direction = data_in.empty() ? SG_DXFER_NONE : SG_DXFER_FROM_DEV;
  header.cmd_len = static_cast<unsigned char>(cdb.size());
  // The kernel only reads the command block.
  header.cmdp = const_cast<unsigned char*>(cdb.data());
  header.dxfer_len = static_cast<unsigned int>(data_in.size());
  header.dxferp = data_in.empty() ? nullptr : data_in.data();
  header.mx_sb_len = static_cast<unsigned char>(result.sense.size());
  header.sbp = result.sense.data();
  header.timeout = timeout_ms;

  if (ioctl(fd, SG_IO, &header) != 0) {
    result.error_number = errno;
    return result;
  }
  result.scsi_status = header.status;
  result.host_status = header.host_status;
  result.driver_status = header.driver_status;
  result.sense_length = std::min<uint8_t>(header.sb_len_wr, static_cast<uint8_t>(kSenseBytes));
  // resid counts what was asked for but not delivered; a nonsense value delivers nothing.
  const int resid = header.resid;
  if (resid >= 0 && static_cast<size_t>(resid) <= data_in.size())
    result.bytes_received = static_cast<uint32_t>(data_in.size() - static_cast<size_t>(resid));
  return result;
}

}  // namespace bootlens
