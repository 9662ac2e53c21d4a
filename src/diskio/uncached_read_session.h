// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "diskio/drive_source.h"
#include "oscommon/unique_fd.h"

namespace bootlens {

// A read session on a block device node opened with O_DIRECT, for reading single sectors past
// the page cache: the kernel fills its cache a page at a time, so a buffered read of a good
// sector fails when another sector of its page is bad. Reads go through a buffer aligned as
// O_DIRECT wants; each must start and end on a `sector_size` boundary. Where the node refuses
// O_DIRECT the session reads buffered, as PathReadSession does.
class UncachedReadSession : public ReadSession {
 public:
  UncachedReadSession(const std::string& path, uint32_t sector_size);
  RawReadResult ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) override;

 private:
  struct FreeAligned {
    void operator()(uint8_t* p) const;
  };
  UniqueFd fd_;
  uint32_t sector_size_;
  bool direct_ = false;
  std::unique_ptr<uint8_t, FreeAligned> bounce_;
};

}  // namespace bootlens
