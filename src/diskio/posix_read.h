// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "diskio/drive_source.h"
#include "oscommon/unique_fd.h"

namespace bootlens {

// Positioned reads on `fd` until the destination is full, the source ends (ENODATA) or a read
// fails.
RawReadResult ReadFullyAt(int fd, uint64_t byte_offset, std::span<uint8_t> destination);

// Opens a disk image or block device read-only without ever blocking (a FIFO would wait for
// a writer): non-blocking, then its type checked. A directory fails with EISDIR, anything
// else that is neither a regular file nor a block device with EINVAL.
UniqueFd OpenDiskReadOnly(const std::string& path);

// What a path that is no disk is, in words ("a FIFO", "a directory" ...); empty for a regular
// file, a block device or a path that does not exist.
std::string NonDiskKind(const std::string& path);

// Opens `path` read-only and closes it again: 0 or the errno of the open.
int CheckOpenReadOnly(const std::string& path);

}  // namespace bootlens
