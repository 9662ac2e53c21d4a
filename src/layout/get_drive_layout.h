// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>

#include "diskio/disk_context.h"
#include "layout/drive_layout.h"
#include "text/message_sink.h"

namespace bootlens {

// The drive layout as the operating system sees it: libblkid's partition list of the drive's
// device node or image file, laid out as the drive-layout record. None when the drive cannot
// be opened (nothing is reported then).
// When the probe fails after the open, or its answer does not fit the record, the message box
// shows the system error text, three spaces and the code, and there is none either.
std::optional<TDriveLayoutInformation> GetDriveLayout(const DiskContext& disk,
                                                      const MessageSink& message_box);

}  // namespace bootlens
