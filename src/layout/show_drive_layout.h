// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "layout/drive_layout.h"
#include "text/text_pane.h"

namespace bootlens {

// Writes a drive layout into `pane`, which it clears first: the count, the signature and
// eight lines per entry. Offsets and lengths are shown in 512-byte units whatever the drive's
// sector size, so that both views of a drive compare line by line. Returns 0, or -1 when
// there is no layout (`layout` null); the pane then stays empty.
int32_t ShowDriveLayout(TextPane& pane, const TDriveLayoutInformation* layout);

}  // namespace bootlens
