// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "diskio/drive_source.h"
#include "oscommon/unique_fd.h"

namespace bootlens {

// A read session on a device node or image file: opened once, read-only and non-blocking,
// with its type checked, as each single read opens it (OpenDiskReadOnly).
class PathReadSession : public ReadSession {
 public:
  explicit PathReadSession(const std::string& path);
  RawReadResult ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) override;

 private:
  UniqueFd fd_;
};

}  // namespace bootlens
