// SPDX-License-Identifier: Apache-2.0
#include "device/hdd_info.h"

#include <cerrno>

#include "diskio/drive_catalogue.h"
#include "diskio/system_error.h"
#include "drives/drive_device.h"

namespace bootlens {

// Holds the outcome of an identity query for one drive, found through the active catalogue. Each
// query clears the old texts before asking, so a failure never leaves those of the previous drive
// behind. Construction already runs a query, so it too can show a message and throw.
THDDInfo::THDDInfo(MessageSink message_box) : message_box_(std::move(message_box)) {
  QueryDrive(0);
}

void THDDInfo::QueryDrive(uint8_t drive_number) {
  drive_number_ = drive_number;
  available_ = false;
  product_revision_.clear();
  product_id_.clear();
  serial_number_.clear();
  vendor_id_.clear();

  const auto drive = ActiveCatalogue().Find(drive_number);
  const IdentityAnswer answer =
      drive != nullptr ? QueryDriveIdentity(*drive) : IdentityAnswer{ENOENT, 0, "", "", "", ""};
  // A drive number not in the catalogue arrives here as ENOENT and ends like a failed open: no
  // message, no exception, only the error code.
  if (answer.open_error != 0) {
    last_error_ = SystemErrorFromErrno(answer.open_error);
    return;
  }
  if (answer.request_error != 0) {
    const int32_t code = SystemErrorFromErrno(answer.request_error);
    const std::string text = SystemErrorText(code);
    message_box_(text);
    throw DeviceRequestError(code, text);
  }
  vendor_id_ = answer.vendor;
  product_id_ = answer.product;
  product_revision_ = answer.revision;
  serial_number_ = answer.serial;
  available_ = true;
  last_error_ = 0;
}

}  // namespace bootlens
