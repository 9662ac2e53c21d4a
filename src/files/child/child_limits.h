// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "files/file_listing.h"

namespace bootlens {

// Holds the child process to `limits` from here on: the address space it may add to what it
// maps now (its program and libraries), processor time, and no core dump.
void ApplyChildLimits(const FileIsolationLimits& limits);

// Reads the limits the parent sends first and applies them; false when the parent sent none.
class ParentChannel;
bool ReceiveAndApplyLimits(ParentChannel& channel);

}  // namespace bootlens
