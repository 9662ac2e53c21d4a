// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "diskio/disk_context.h"
#include "files/child/tsk_library.h"

namespace bootlens {

// The disk as libtsk sees it: an external image whose reads go through `disk`, a sector at a
// time where one fails, so that libtsk gets an error (never zeros) for an unreadable sector
// and the sector lands in the disk's ledger. Each newly failed run is also sent to `parent` as a
// kUnreadable frame for the parent's ledger. Null with libtsk's error set when it refuses.
// Lives until the process ends.
class ParentChannel;
TSK_IMG_INFO* OpenTskDiskImage(const TskFunctions& tsk, const DiskContext& disk,
                               ParentChannel& parent);

}  // namespace bootlens
